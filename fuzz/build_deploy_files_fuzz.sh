#!/usr/bin/env bash
# Builds the deploy-file fuzzer (Dockerfile engine, YAML adapter, command
# words and server recognition) with AddressSanitizer and UBSan into
# build/fuzz/deploy_files_fuzz: a libFuzzer binary with clang, else the
# standalone mutation driver with g++. Run, for example:
#   build/fuzz/deploy_files_fuzz -max_total_time=300 <seed Dockerfiles, compose files, Procfiles>
source "$(dirname "${BASH_SOURCE[0]}")/build_fuzzer.sh"
libyaml=(/usr/lib/x86_64-linux-gnu/libyaml.a)
[[ -f ${libyaml[0]} ]] || libyaml=(-lyaml)
build_fuzzer deploy_files_fuzz src/lib/dockerfile/*.cpp src/lib/yaml/*.cpp src/lib/json/*.cpp src/lib/text/*.cpp src/lib/unicode/*.cpp \
  src/ecosystems/deploy/command_words.cpp src/ecosystems/deploy/server_invocation.cpp \
  fuzz/deploy_files_fuzz.cpp -- "${libyaml[@]}"
