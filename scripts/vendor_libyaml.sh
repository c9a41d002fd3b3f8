#!/usr/bin/env bash
# Refreshes third_party/libyaml from the libyaml source Debian ships
# (libyaml_0.2.5.orig.tar.gz in its package pool): the C sources, the public
# header and the licence, checked against the pinned SHA-256 before anything
# is unpacked. The result is committed, so that a source build or a wheel
# built for another C library needs no system package; SHA256SUMS lists
# every file.
# Usage: scripts/vendor_libyaml.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

version=0.2.5
tar_sha256=fa240dbf262be053f3898006d502d514936c818e422afdcf33921c63bed9bf2e
url=http://deb.debian.org/debian/pool/main/liby/libyaml/libyaml_${version}.orig.tar.gz
dest=third_party/libyaml

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
curl -sSf -o "$work/src.tar.gz" "$url"
echo "$tar_sha256  $work/src.tar.gz" | sha256sum --check --quiet
tar -xzf "$work/src.tar.gz" -C "$work"
top=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)

rm -rf "$dest"
mkdir -p "$dest/include" "$dest/src"
cp "$top"/include/yaml.h "$dest/include/"
cp "$top"/src/*.c "$top"/src/yaml_private.h "$dest/src/"
cp "$top"/License "$dest/LICENSE"
echo "libyaml $version (Debian's libyaml_${version}.orig.tar.gz, SHA-256 $tar_sha256)" >"$dest/VERSION"
(cd "$dest" && find . -type f ! -name SHA256SUMS -print0 | LC_ALL=C sort -z | xargs -0 sha256sum >SHA256SUMS)
echo "vendored into $dest" >&2
