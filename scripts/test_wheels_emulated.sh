#!/usr/bin/env bash
# Runs the wheels of dist/ that this machine cannot load itself, each on a
# CPython that can, and compares what they find with this machine's wheel:
#
#   manylinux2014_aarch64  Debian's arm64 CPython (python3.11 and the
#                          libraries it needs, unpacked into a sysroot) run
#                          by qemu-user-static;
#   musllinux_1_2_x86_64   a CPython built here from Debian's source package
#                          with musl-gcc against Debian's musl, with zlib
#                          (also from Debian's source) linked in.
#
# pip (the copy CPython's source bundles for ensurepip), running on that
# interpreter, installs the wheel: so the wheel's platform tag is judged by
# the target's own pip. tools/smoke_wheel.py then analyses every fixture
# repository with it, and its output must equal, byte for byte, the output
# of this machine's wheel on this machine's CPython.
#
# Everything downloaded comes through apt, which checks it against Debian's
# signed indexes; the CPython and zlib tarballs are checked again against
# the SHA-256 sums of their .dsc. Downloads, the sysroot and the musl build
# are kept under build/emulation, so a second run takes under a minute.
#
# Needs root for apt (or the packages below already installed): the arm64
# architecture in dpkg (dpkg --add-architecture arm64), a deb-src line for
# Debian's main archive, and qemu-user-static, musl-tools, xz-utils.
#
# Usage: scripts/test_wheels_emulated.sh [PLATFORM...]
#   PLATFORM: manylinux2014_aarch64 or musllinux_1_2_x86_64; default both.
set -euo pipefail
shopt -s inherit_errexit  # the steps run inside $(...) stop at their first error too
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/pyenv_python.sh

repo=$PWD
cache=$repo/build/emulation
mkdir -p "$cache"
platforms=("$@")
((${#platforms[@]})) || platforms=(manylinux2014_aarch64 musllinux_1_2_x86_64)

say() { echo "test_wheels_emulated.sh: $*" >&2; }
die() {
  say "$*"
  exit 1
}

the_wheel() {
  local found=(dist/tessan-*-cp311-abi3-*"$1"*.whl)
  [[ ${#found[@]} == 1 && -f ${found[0]} ]] || die "expected one $1 wheel in dist/ (run scripts/wheels.sh $1)"
  echo "$repo/${found[0]}"
}

# CPython and zlib sources from Debian, checked against their .dsc (which
# apt has checked against the signed Sources index).
sources=$cache/sources
fetch_sources() {
  [[ -f $sources/.done ]] && return
  apt-cache showsrc python3.11 >/dev/null 2>&1 && [[ -n $(apt-cache showsrc python3.11) ]] ||
    die "no source packages known to apt: add a deb-src line for Debian's main archive and run apt-get update"
  rm -rf "$sources"
  mkdir -p "$sources"
  (cd "$sources" && apt-get source -q --download-only python3.11 zlib >&2)
  local dsc
  for dsc in "$sources"/*.dsc; do
    # The Checksums-Sha256 paragraph: " SUM SIZE NAME" lines.
    sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$dsc" | while read -r sum _size name; do
      echo "$sum  $sources/$name"
    done | sha256sum --check --quiet - || die "checksum mismatch in the files of $dsc"
  done
  touch "$sources/.done"
}

unpack_orig() { # PACKAGE DIR: the upstream tarball of a source package, unpacked into DIR
  rm -rf "$2"
  mkdir -p "$2"
  tar -xf "$(ls "$sources/$1"_*.orig.tar.*)" -C "$2" --strip-components=1
}

# pip from CPython's own source (ensurepip's bundled wheel): runnable from
# the wheel file itself, on any interpreter that has zlib.
pip_wheel() {
  fetch_sources
  local dir=$cache/pip
  if [[ ! -f $dir/.done ]]; then
    mkdir -p "$dir"
    tar -xf "$(ls "$sources"/python3.11_*.orig.tar.*)" -C "$dir" --strip-components=4 --wildcards '*/Lib/ensurepip/_bundled/pip-*.whl'
    touch "$dir/.done"
  fi
  ls "$dir"/pip-*.whl
}

# The reference: this machine's wheel on this machine's CPython.
reference() {
  local out=$work/reference.json
  if [[ ! -f $out ]]; then
    local python host
    python=$(pyenv_python 3.11 2>/dev/null) || python=$repo/.venv/bin/python
    host=$(the_wheel "manylinux2014_$(uname -m)")
    "$python" -m pip install -q --disable-pip-version-check --root-user-action=ignore --no-deps --no-index --target "$work/host" "$host" >&2
    "$python" tools/smoke_wheel.py "$work/host" "$out"
  fi
  echo "$out"
}

# Installs WHEEL with the target's pip into a fresh directory and compares
# the smoke run's output with the reference. Arguments: NAME WHEEL COMMAND...
# where COMMAND runs the target's python.
smoke() {
  local name=$1 wheel=$2 pip
  shift 2
  pip=$(pip_wheel)
  local target=$work/$name ref
  ref=$(reference)
  say "$(basename "$wheel") installed by $("$@" "$pip/pip" --version | cut -d' ' -f1-2) on $("$@" -c 'import platform; print("Python", platform.python_version(), platform.machine())')"
  "$@" "$pip/pip" install -q --disable-pip-version-check --root-user-action=ignore --no-cache-dir --no-deps --no-index --target "$target" "$wheel" >&2 ||
    die "the target's pip refused $(basename "$wheel")"
  "$@" tools/smoke_wheel.py "$target" "$work/$name.json" || die "the smoke run failed on $name"
  if ! cmp -s "$ref" "$work/$name.json"; then
    diff -u "$ref" "$work/$name.json" | head -60 >&2
    die "$name: the output differs from this machine's wheel"
  fi
  say "$name: same output as this machine's wheel"
}

# Debian's arm64 CPython with the libraries its standard modules load; the
# C library comes with its own loader, which qemu finds under -L.
AARCH64_PACKAGES=(python3.11-minimal libpython3.11-minimal libpython3.11-stdlib libc6 libgcc-s1 libexpat1 zlib1g
  libssl3 libffi8 libbz2-1.0 liblzma5 libuuid1 libcrypt1 libsqlite3-0 libtinfo6 libncursesw6 libreadline8)
aarch64() {
  local wheel root=$cache/aarch64 stamp
  command -v qemu-aarch64-static >/dev/null || die "qemu-user-static is not installed"
  dpkg --print-foreign-architectures | grep -qx arm64 || die "dpkg lacks the arm64 architecture (dpkg --add-architecture arm64; apt-get update)"
  stamp=$(apt-cache policy "${AARCH64_PACKAGES[@]/%/:arm64}" | grep -E '^[^ ]|Candidate')
  if [[ $(cat "$root/.stamp" 2>/dev/null) != "$stamp" ]]; then
    rm -rf "$root"
    mkdir -p "$root/debs" "$root/sysroot"
    (cd "$root/debs" && apt-get download -q "${AARCH64_PACKAGES[@]/%/:arm64}" >&2)
    for deb in "$root"/debs/*.deb; do dpkg-deb -x "$deb" "$root/sysroot"; done
    echo "$stamp" >"$root/.stamp"
  fi
  wheel=$(the_wheel manylinux2014_aarch64)
  say "$(qemu-aarch64-static --version | head -1)"
  smoke aarch64 "$wheel" qemu-aarch64-static -L "$root/sysroot" "$root/sysroot/usr/bin/python3.11"
}

musl() {
  local wheel build=$cache/musl prefix=$cache/musl/python version
  command -v musl-gcc >/dev/null || die "musl-tools is not installed"
  fetch_sources
  version="$(basename "$(ls "$sources"/python3.11_*.dsc)") $(basename "$(ls "$sources"/zlib_*.dsc)") musl $(dpkg-query -W -f '${Version}' musl)"
  if [[ $(cat "$build/.stamp" 2>/dev/null) != "$version" ]]; then
    rm -rf "$build"
    say "building zlib and CPython with musl-gcc (once; minutes)"
    unpack_orig zlib "$build/zlib-src"
    (cd "$build/zlib-src" && CC=musl-gcc CFLAGS="-O2 -fPIC" ./configure --static --prefix="$build/zlib" &&
      make -j2 && make install) >"$build/zlib.log" 2>&1 || die "zlib did not build: $build/zlib.log"
    unpack_orig python3.11 "$build/cpython-src"
    # musl-gcc is gcc with musl's headers and libraries, but it names gcc's
    # multiarch (x86_64-linux-gnu): CPython's configure rejects that for a
    # musl triplet, and its setup.py would add glibc's header directory.
    mkdir -p "$build/bin"
    printf '#!/bin/sh\ncase "$1" in -print-multiarch | --print-multiarch) echo x86_64-linux-musl; exit 0 ;; esac\nexec musl-gcc "$@"\n' >"$build/bin/cc"
    chmod +x "$build/bin/cc"
    # pkg-config sees zlib alone: none of this machine's glibc libraries
    # may end up in the musl interpreter.
    (cd "$build/cpython-src" &&
      CC="$build/bin/cc" CXX=false PKG_CONFIG_LIBDIR="$build/zlib/lib/pkgconfig" \
        ./configure --prefix="$prefix" --enable-shared --without-ensurepip --disable-test-modules \
        LDFLAGS="-Wl,-rpath,$prefix/lib" &&
      make -j2 && make install) >"$build/cpython.log" 2>&1 || die "CPython did not build: $build/cpython.log"
    readelf -l "$prefix/bin/python3.11" | grep -q 'interpreter: /lib/ld-musl-x86_64.so.1' ||
      die "the interpreter built is not linked against musl"
    "$prefix/bin/python3.11" -c 'import zlib' || die "the musl CPython has no zlib"
    echo "$version" >"$build/.stamp"
  fi
  wheel=$(the_wheel musllinux_1_2_x86_64)
  say "musl $(dpkg-query -W -f '${Version}' musl) (Debian), CPython built with musl-gcc"
  smoke musl "$wheel" "$prefix/bin/python3.11"
}

if ((${#platforms[@]} > 1)); then
  # One run per platform, so that one failing does not hide the other's
  # result (and each stops at its first error).
  status=0
  for platform in "${platforms[@]}"; do
    "${BASH_SOURCE[0]}" "$platform" || status=1
  done
  exit $status
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case ${platforms[0]} in
  manylinux2014_aarch64) aarch64 ;;
  musllinux_1_2_x86_64) musl ;;
  *) die "unknown platform ${platforms[0]}" ;;
esac
