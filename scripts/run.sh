#!/usr/bin/env bash
# Installs tessan into the local virtual environment and scans a directory
# (the current one by default), printing the result's JSON.
set -euo pipefail
target=${1:-.}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/bootstrap.sh"
"$here/.venv/bin/python" -m pip install -q --no-build-isolation "$here"
exec "$here/.venv/bin/tessan" scan "$target"
