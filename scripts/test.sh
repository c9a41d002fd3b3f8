#!/usr/bin/env bash
# Sets everything up, builds tessan with its C++ tests and runs every test:
# GoogleTest through CTest, then pytest against the freshly built module.
# Exits non-zero on any failure. Extra arguments go to pytest.
# Usage: scripts/test.sh [PYTEST_ARGS...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/bootstrap.sh

build=build/test
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DTESSAN_TESTS=ON -DCMAKE_BUILD_TYPE=Release \
  -DPython_EXECUTABLE="$PWD/.venv/bin/python" >/dev/null
cmake --build "$build" -j "$jobs"

status=0
(cd "$build" && ctest --output-on-failure -j "$jobs") || status=1
PYTHONPATH="$PWD/$build/python" .venv/bin/python -m pytest -q tests/python "$@" || status=1
if ((status)); then
  echo "test.sh: FAILED" >&2
fi
exit $status
