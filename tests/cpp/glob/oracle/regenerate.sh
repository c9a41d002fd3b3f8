#!/usr/bin/env bash
# Regenerates expected.tsv from the Rust crates that serve as oracles
# (globset 0.4.9 for the path dialect, glob 0.3.0 for the workspace dialect),
# built offline from Debian's packaged sources:
#   apt-get install librust-globset-dev librust-glob-dev cargo
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$here/Cargo.toml" "$here/src" "$work/"
(cd "$work" && cargo build -q --offline --release \
  --config 'source.crates-io.replace-with="debian"' \
  --config 'source.debian.directory="/usr/share/cargo/registry"')
python3 "$here/make_cases.py" | "$work/target/release/glob-oracle" > "$here/expected.tsv"
wc -l "$here/expected.tsv"
