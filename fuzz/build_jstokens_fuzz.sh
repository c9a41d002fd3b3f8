#!/usr/bin/env bash
# Builds the JavaScript/TypeScript tokenizer fuzzer with AddressSanitizer and
# UBSan into build/fuzz/jstokens_fuzz: a libFuzzer binary with clang, else
# the standalone mutation driver with g++. Run, for example:
#   build/fuzz/jstokens_fuzz -max_total_time=300 <seed .js/.ts files or corpus dir>
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mkdir -p build/fuzz
sources=(src/lib/jstokens/*.cpp fuzz/jstokens_fuzz.cpp)
flags=(-std=c++20 -O1 -g -Isrc -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if command -v clang++ >/dev/null; then
  clang++ "${flags[@]}" -fsanitize=fuzzer "${sources[@]}" -o build/fuzz/jstokens_fuzz
else
  g++ "${flags[@]}" "${sources[@]}" fuzz/standalone_driver.cpp -o build/fuzz/jstokens_fuzz
fi
echo build/fuzz/jstokens_fuzz
