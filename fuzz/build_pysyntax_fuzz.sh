#!/usr/bin/env bash
# Builds the Python-parser fuzzer with AddressSanitizer and UBSan into
# build/fuzz/pysyntax_fuzz: a libFuzzer binary with clang, else the
# standalone mutation driver with g++. Run, for example:
#   build/fuzz/pysyntax_fuzz -max_total_time=300 <seed .py files or corpus dir>
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mkdir -p build/fuzz
sources=(src/lib/pysyntax/*.cpp src/lib/text/*.cpp src/lib/unicode/*.cpp fuzz/pysyntax_fuzz.cpp)
flags=(-std=c++20 -O1 -g -Isrc -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if command -v clang++ >/dev/null; then
  clang++ "${flags[@]}" -fsanitize=fuzzer "${sources[@]}" -o build/fuzz/pysyntax_fuzz
else
  g++ "${flags[@]}" "${sources[@]}" fuzz/standalone_driver.cpp -o build/fuzz/pysyntax_fuzz
fi
echo build/fuzz/pysyntax_fuzz
