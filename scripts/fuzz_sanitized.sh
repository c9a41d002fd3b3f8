#!/usr/bin/env bash
# Builds the extension with AddressSanitizer and UndefinedBehaviorSanitizer
# (-DTESSAN_SANITIZE=ON, in build/sanitize) and runs the Python API fuzzer
# against it. Slower than the plain build; run on demand.
# Usage: scripts/fuzz_sanitized.sh [API_FUZZ_ARGS...]   (default: --seconds 60)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/bootstrap.sh

build=build/sanitize
cmake -S . -B "$build" -G Ninja -DTESSAN_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPython_EXECUTABLE="$PWD/.venv/bin/python" >/dev/null
cmake --build "$build" -j "$(nproc)" --target _tessan

# The interpreter itself is not instrumented: the ASan runtime must be loaded
# first, and Python's own allocator bypassed so that ASan sees every block.
# CPython keeps memory until exit on purpose, so leak checking stays off.
export LD_PRELOAD=$(g++ -print-file-name=libasan.so)
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export PYTHONMALLOC=malloc
((${#@})) || set -- --seconds 60
PYTHONPATH="$PWD/$build/python" exec .venv/bin/python fuzz/api_fuzz.py "$@"
