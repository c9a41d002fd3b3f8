#!/usr/bin/env bash
# Builds the XML reader fuzzer with AddressSanitizer and UBSan into
# build/fuzz/xml_fuzz: a libFuzzer binary with clang, else the standalone
# mutation driver with g++. Run, for example:
#   build/fuzz/xml_fuzz -max_total_time=300 <seed pom.xml / *.csproj files>
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mkdir -p build/fuzz
sources=(src/lib/xml/*.cpp src/ecosystems/java/maven.cpp src/ecosystems/stacks/line_reader.cpp fuzz/xml_fuzz.cpp)
flags=(-std=c++20 -O1 -g -Isrc -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if command -v clang++ >/dev/null; then
  clang++ "${flags[@]}" -fsanitize=fuzzer "${sources[@]}" -o build/fuzz/xml_fuzz
else
  g++ "${flags[@]}" "${sources[@]}" fuzz/standalone_driver.cpp -o build/fuzz/xml_fuzz
fi
echo build/fuzz/xml_fuzz
