#!/usr/bin/env bash
# Builds the Node manifest fuzzer with AddressSanitizer and UBSan into
# build/fuzz/node_manifest_fuzz: a libFuzzer binary with clang, else the
# standalone mutation driver with g++. Run, for example:
#   build/fuzz/node_manifest_fuzz -max_total_time=300 <seed package.json / yaml files>
source "$(dirname "${BASH_SOURCE[0]}")/build_fuzzer.sh"
build_fuzzer node_manifest_fuzz src/lib/json/*.cpp src/lib/glob/*.cpp src/lib/text/*.cpp src/lib/unicode/*.cpp \
  src/ecosystems/node/manifest.cpp src/ecosystems/node/workspace/*.cpp fuzz/node_manifest_fuzz.cpp
