#!/usr/bin/env bash
# Builds the substring-search fuzzer with AddressSanitizer and
# UBSan into build/fuzz/text_search_fuzz: a libFuzzer binary with clang,
# else the standalone mutation driver with g++. Run, for example:
#   build/fuzz/text_search_fuzz -max_total_time=300 <seed source files or corpus dir>
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mkdir -p build/fuzz
sources=(src/lib/text/contains.cpp fuzz/text_search_fuzz.cpp)
flags=(-std=c++20 -O1 -g -Isrc -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if command -v clang++ >/dev/null; then
  clang++ "${flags[@]}" -fsanitize=fuzzer "${sources[@]}" -o build/fuzz/text_search_fuzz
else
  g++ "${flags[@]}" "${sources[@]}" fuzz/standalone_driver.cpp -o build/fuzz/text_search_fuzz
fi
echo build/fuzz/text_search_fuzz
