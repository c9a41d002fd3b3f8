#!/usr/bin/env bash
# Builds the fuzzer of the other stacks' manifest readers with
# AddressSanitizer and UBSan into build/fuzz/stack_manifest_fuzz: a
# libFuzzer binary with clang, else the standalone mutation driver with g++.
# Run, for example:
#   build/fuzz/stack_manifest_fuzz -max_total_time=300 <seed pom.xml, go.mod, Gemfile files>
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mkdir -p build/fuzz
sources=(src/lib/xml/*.cpp src/ecosystems/java/maven.cpp src/ecosystems/go/go_mod.cpp src/ecosystems/go/source_facts.cpp
         src/ecosystems/ruby/gemfile.cpp src/ecosystems/stacks/line_reader.cpp fuzz/stack_manifest_fuzz.cpp)
flags=(-std=c++20 -O1 -g -Isrc -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if command -v clang++ >/dev/null; then
  clang++ "${flags[@]}" -fsanitize=fuzzer "${sources[@]}" -o build/fuzz/stack_manifest_fuzz
else
  g++ "${flags[@]}" "${sources[@]}" fuzz/standalone_driver.cpp -o build/fuzz/stack_manifest_fuzz
fi
echo build/fuzz/stack_manifest_fuzz
