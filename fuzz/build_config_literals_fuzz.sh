#!/usr/bin/env bash
# Builds the configuration-settings reader fuzzer with AddressSanitizer and
# UBSan into build/fuzz/config_literals_fuzz: a libFuzzer binary with clang,
# else the standalone mutation driver with g++. Run, for example:
#   build/fuzz/config_literals_fuzz -max_total_time=300 <seed config files or corpus dir>
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mkdir -p build/fuzz
sources=(src/lib/jstokens/*.cpp src/ecosystems/plan/config_literals.cpp fuzz/config_literals_fuzz.cpp)
flags=(-std=c++20 -O1 -g -Isrc -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if command -v clang++ >/dev/null; then
  clang++ "${flags[@]}" -fsanitize=fuzzer "${sources[@]}" -o build/fuzz/config_literals_fuzz
else
  g++ "${flags[@]}" "${sources[@]}" fuzz/standalone_driver.cpp -o build/fuzz/config_literals_fuzz
fi
echo build/fuzz/config_literals_fuzz
