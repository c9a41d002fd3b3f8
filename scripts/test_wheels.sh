#!/usr/bin/env bash
# Tests the wheels of dist/. This machine's wheel (one cp311-abi3 wheel for
# every CPython from 3.11 on) is installed into a fresh virtual environment
# of each CPython 3.11 and later that pyenv has, and the pytest suite runs
# against the installed package from outside the source tree, so that
# nothing but the wheel provides `tessan`. Every wheel of dist/ is checked by
# its symbols (tools/check_wheel.py); those of other architectures or C
# libraries run on their own CPython in scripts/test_wheels_emulated.sh,
# on demand (it needs root once and builds a CPython).
#
# The interpreter named by --full (default 3.12) runs the whole suite with
# the development requirements; the others run a smoke subset that touches
# every layer: arguments, pipeline, records, JSON and its schema, inventory,
# walk, workspaces, Python and Node detection, FastAPI entrypoints, the
# command line and the packaging promises.
# Usage: scripts/test_wheels.sh [--full VERSION] [PYTEST_ARGS...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/pyenv_python.sh

full=3.12
if [[ ${1:-} == --full ]]; then
  full=$2
  shift 2
fi

SMOKE=(test_binding_arguments.py test_scan_pipeline.py test_records.py test_json.py test_json_schema.py
  test_analyze.py test_walk.py test_workspace.py test_python_apps.py test_fastapi_apps.py test_node_apps.py
  test_cli.py test_packaging.py)

repo=$PWD
shopt -s nullglob
wheels=(dist/tessan-*.whl)
host=(dist/tessan-*-cp311-abi3-manylinux*_"$(uname -m)".whl)
if ((${#host[@]} != 1)); then
  echo "test_wheels.sh: expected one wheel of this machine in dist/, found ${#host[@]} (run scripts/wheels.sh host)" >&2
  exit 1
fi

status=0
echo "test_wheels.sh: symbol check of ${wheels[*]}" >&2
build/wheel-tools/bin/python tools/check_wheel.py "${wheels[@]}" || status=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for version in 3.11 3.12 3.13 3.14; do
  python=$(pyenv_python "$version" 2>/dev/null) || continue
  venv=$work/venv-$version
  "$python" -m venv "$venv"
  "$venv/bin/python" -m pip install -q --upgrade pip
  if [[ $version == "$full" ]]; then
    "$venv/bin/python" -m pip install -q -r requirements-dev.txt "${host[0]}"
    targets=("$repo/tests/python")
    kind=full
  else
    "$venv/bin/python" -m pip install -q pytest jsonschema "${host[0]}"
    targets=("${SMOKE[@]/#/$repo/tests/python/}")
    kind=smoke
  fi
  echo "test_wheels.sh: $(basename "${host[0]}") on Python $version ($kind)" >&2
  # From an empty directory: the source tree's python/ is not importable.
  (cd "$work" && "$venv/bin/python" -c 'import sys, tessan; sys.exit("site-packages" not in tessan.__file__)' &&
    "$venv/bin/python" -m pytest -q -p no:cacheprovider --rootdir="$repo" "${targets[@]}" "$@") || status=1
done
if ((status)); then
  echo "test_wheels.sh: FAILED" >&2
fi
exit $status
