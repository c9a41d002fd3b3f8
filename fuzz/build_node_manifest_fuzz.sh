#!/usr/bin/env bash
# Builds the Node manifest fuzzer with AddressSanitizer and UBSan into
# build/fuzz/node_manifest_fuzz: a libFuzzer binary with clang, else the
# standalone mutation driver with g++. Run, for example:
#   build/fuzz/node_manifest_fuzz -max_total_time=300 <seed package.json / yaml files>
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mkdir -p build/fuzz
sources=(src/lib/json/*.cpp src/lib/glob/*.cpp src/lib/text/*.cpp src/lib/unicode/*.cpp
         src/ecosystems/node/manifest.cpp src/ecosystems/node/workspace/*.cpp fuzz/node_manifest_fuzz.cpp)
flags=(-std=c++20 -O1 -g -Isrc -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if command -v clang++ >/dev/null; then
  clang++ "${flags[@]}" -fsanitize=fuzzer "${sources[@]}" -o build/fuzz/node_manifest_fuzz
else
  g++ "${flags[@]}" "${sources[@]}" fuzz/standalone_driver.cpp -o build/fuzz/node_manifest_fuzz
fi
echo build/fuzz/node_manifest_fuzz
