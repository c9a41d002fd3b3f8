#!/usr/bin/env bash
# Refreshes third_party/tomlplusplus from Debian's libtomlplusplus-dev
# package: the headers and the copyright file, checked against the package's
# pinned SHA-256 before anything is unpacked. The result is committed, so
# that a source build needs no system package; SHA256SUMS lists every file.
# Usage: scripts/vendor_tomlplusplus.sh (as root on Debian, after apt-get update)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

version=3.3.0+ds-1
deb_sha256=2779cce0001466dcf60eb6262ff68a888d49f9e30aee80c499d1d4f6f9f6e12e
dest=third_party/tomlplusplus

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download -q "libtomlplusplus-dev=$version" >/dev/null 2>&1)
deb=$(ls "$work"/*.deb)
echo "$deb_sha256  $deb" | sha256sum --check --quiet
dpkg-deb -x "$deb" "$work/root"

rm -rf "$dest"
mkdir -p "$dest/include"
cp -r "$work/root/usr/include/toml++" "$dest/include/"
cp "$work/root/usr/share/doc/libtomlplusplus-dev/copyright" "$dest/LICENSE"
echo "toml++ $version (Debian libtomlplusplus-dev, .deb SHA-256 $deb_sha256)" >"$dest/VERSION"
(cd "$dest" && find . -type f ! -name SHA256SUMS -print0 | LC_ALL=C sort -z | xargs -0 sha256sum >SHA256SUMS)
echo "vendored into $dest" >&2
