#!/usr/bin/env bash
# Builds the JavaScript/TypeScript tokenizer fuzzer with AddressSanitizer and
# UBSan into build/fuzz/jstokens_fuzz: a libFuzzer binary with clang, else
# the standalone mutation driver with g++. Run, for example:
#   build/fuzz/jstokens_fuzz -max_total_time=300 <seed .js/.ts files or corpus dir>
source "$(dirname "${BASH_SOURCE[0]}")/build_fuzzer.sh"
build_fuzzer jstokens_fuzz src/lib/jstokens/*.cpp fuzz/jstokens_fuzz.cpp
