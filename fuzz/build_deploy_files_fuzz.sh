#!/usr/bin/env bash
# Builds the deploy-file fuzzer (Dockerfile engine, YAML adapter, command
# words and server recognition) with AddressSanitizer and UBSan into
# build/fuzz/deploy_files_fuzz: a libFuzzer binary with clang, else the
# standalone mutation driver with g++. Run, for example:
#   build/fuzz/deploy_files_fuzz -max_total_time=300 <seed Dockerfiles, compose files, Procfiles>
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mkdir -p build/fuzz
sources=(src/lib/dockerfile/*.cpp src/lib/yaml/*.cpp src/lib/json/*.cpp src/lib/text/*.cpp src/lib/unicode/*.cpp
         src/ecosystems/deploy/command_words.cpp src/ecosystems/deploy/server_invocation.cpp
         fuzz/deploy_files_fuzz.cpp)
flags=(-std=c++20 -O1 -g -Isrc -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
libyaml=(/usr/lib/x86_64-linux-gnu/libyaml.a)
[[ -f ${libyaml[0]} ]] || libyaml=(-lyaml)
if command -v clang++ >/dev/null; then
  clang++ "${flags[@]}" -fsanitize=fuzzer "${sources[@]}" "${libyaml[@]}" -o build/fuzz/deploy_files_fuzz
else
  g++ "${flags[@]}" "${sources[@]}" fuzz/standalone_driver.cpp "${libyaml[@]}" -o build/fuzz/deploy_files_fuzz
fi
echo build/fuzz/deploy_files_fuzz
