#!/usr/bin/env bash
# Sets everything up, installs tessan into the local virtual environment
# (.venv) and reports on DIR (the current directory by default): the human
# report on a terminal, the JSON document when the output is piped.
# Usage: scripts/run.sh [DIR]
set -euo pipefail
if (($# > 1)); then
  echo "usage: scripts/run.sh [DIR]" >&2
  exit 2
fi
target=${1:-.}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/bootstrap.sh"
# Without build isolation pip reuses scikit-build-core from .venv and the
# build directory under build/, so a second run rebuilds only what changed.
"$here/.venv/bin/python" -m pip install -q --no-build-isolation "$here" >&2
exec "$here/.venv/bin/tessan" scan "$target"
