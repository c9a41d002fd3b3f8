#!/usr/bin/env bash
# Installs each wheel of dist/ into a fresh virtual environment of its own
# interpreter (found through pyenv) and runs the pytest suite against the
# installed package, from outside the source tree so that nothing but the
# wheel provides `tessan`.
#
# The interpreter named by --full (default 3.12) runs the whole suite with
# the development requirements; the others run a smoke subset that touches
# every layer: arguments, pipeline, records, JSON, inventory, walk,
# workspaces, Python and Node detection, FastAPI entrypoints, the command
# line and the packaging promises.
# Usage: scripts/test_wheels.sh [--full VERSION] [PYTEST_ARGS...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/pyenv_python.sh

full=3.12
if [[ ${1:-} == --full ]]; then
  full=$2
  shift 2
fi

SMOKE=(test_binding_arguments.py test_scan_pipeline.py test_records.py test_json.py test_analyze.py
  test_walk.py test_workspace.py test_python_apps.py test_fastapi_apps.py test_node_apps.py test_cli.py
  test_packaging.py)

repo=$PWD
shopt -s nullglob
wheels=(dist/tessan-*-manylinux*.whl)
if ((${#wheels[@]} == 0)); then
  echo "test_wheels.sh: no manylinux wheel in dist/ (run scripts/wheels.sh)" >&2
  exit 1
fi

status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for wheel in "${wheels[@]}"; do
  tag=$(basename "$wheel" | sed -E 's/^tessan-[^-]+-cp([0-9])([0-9]+)-.*/\1.\2/')
  python=$(pyenv_python "$tag")
  venv=$work/venv-$tag
  "$python" -m venv "$venv"
  "$venv/bin/python" -m pip install -q --upgrade pip
  if [[ $tag == "$full" ]]; then
    "$venv/bin/python" -m pip install -q -r requirements-dev.txt "$wheel"
    targets=("$repo/tests/python")
    kind=full
  else
    "$venv/bin/python" -m pip install -q pytest "$wheel"
    targets=("${SMOKE[@]/#/$repo/tests/python/}")
    kind=smoke
  fi
  echo "test_wheels.sh: $(basename "$wheel") on Python $tag ($kind)" >&2
  # From an empty directory: the source tree's python/ is not importable.
  (cd "$work" && "$venv/bin/python" -c 'import sys, tessan; sys.exit("site-packages" not in tessan.__file__)' &&
    "$venv/bin/python" -m pytest -q -p no:cacheprovider --rootdir="$repo" "${targets[@]}" "$@") || status=1
done
if ((status)); then
  echo "test_wheels.sh: FAILED" >&2
fi
exit $status
