#!/usr/bin/env bash
# Sets everything up, builds tessan with its C++ tests and runs every test:
# GoogleTest through CTest, pytest against the freshly built module, the
# Python API fuzzer for 60 seconds (seed 0 and a printed time-derived seed),
# and this machine's wheel: built with the Zig toolchain and tested in fresh
# virtual environments of every CPython from 3.11 that pyenv has (the other
# platforms' wheels are scripts/wheels.sh's, run on demand).
# Exits non-zero on any failure.
#
# With arguments, a focused run: CTest, then pytest with those arguments
# (for example scripts/test.sh -x -q tests/python/test_cli.py); no fuzzer,
# no wheels.
# Usage: scripts/test.sh [PYTEST_ARGS...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/bootstrap.sh

full=$((!$#))
if command -v ccache >/dev/null; then
  # Reused by the wheel builds too: their sources and flags are the same.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
fi

build=build/test
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DTESSAN_TESTS=ON -DCMAKE_BUILD_TYPE=Release \
  -DPython_EXECUTABLE="$PWD/.venv/bin/python" >/dev/null
cmake --build "$build" -j "$jobs"

status=0
stage() {
  echo "test.sh: $1" >&2
  shift
  "$@" || { status=1; echo "test.sh: failed: $*" >&2; }
}
stage "C++ tests" bash -c "cd '$build' && ctest --output-on-failure -j '$jobs'"
stage "pytest" env PYTHONPATH="$PWD/$build/python" .venv/bin/python -m pytest -q tests/python "$@"
if ((full)); then
  stage "API fuzzer" env PYTHONPATH="$PWD/$build/python" .venv/bin/python fuzz/api_fuzz.py \
    --seconds "${TESSAN_FUZZ_SECONDS:-60}"
  stage "wheel" scripts/wheels.sh host
  stage "wheel tests" scripts/test_wheels.sh
fi
if ((status)); then
  echo "test.sh: FAILED" >&2
fi
exit $status
