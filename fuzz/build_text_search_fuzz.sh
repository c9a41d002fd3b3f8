#!/usr/bin/env bash
# Builds the substring-search fuzzer with AddressSanitizer and
# UBSan into build/fuzz/text_search_fuzz: a libFuzzer binary with clang,
# else the standalone mutation driver with g++. Run, for example:
#   build/fuzz/text_search_fuzz -max_total_time=300 <seed source files or corpus dir>
source "$(dirname "${BASH_SOURCE[0]}")/build_fuzzer.sh"
build_fuzzer text_search_fuzz src/lib/text/contains.cpp fuzz/text_search_fuzz.cpp
