#!/usr/bin/env bash
# Builds tessan with its C++ tests and runs every test: GoogleTest through
# CTest, then pytest against the freshly built module. Exits non-zero on any
# failure.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/bootstrap.sh

build=build/test
cmake -S . -B "$build" -G Ninja -DTESSAN_TESTS=ON -DCMAKE_BUILD_TYPE=Release \
  -DPython_EXECUTABLE="$PWD/.venv/bin/python" >/dev/null
cmake --build "$build" -j "$(nproc)"

status=0
(cd "$build" && ctest --output-on-failure -j "$(nproc)") || status=1
PYTHONPATH="$PWD/$build/python" .venv/bin/python -m pytest -q tests/python "$@" || status=1
exit $status
