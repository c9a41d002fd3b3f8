#!/usr/bin/env bash
# Builds the Python-parser fuzzer with AddressSanitizer and UBSan into
# build/fuzz/pysyntax_fuzz: a libFuzzer binary with clang, else the
# standalone mutation driver with g++. Run, for example:
#   build/fuzz/pysyntax_fuzz -max_total_time=300 <seed .py files or corpus dir>
source "$(dirname "${BASH_SOURCE[0]}")/build_fuzzer.sh"
build_fuzzer pysyntax_fuzz src/lib/pysyntax/*.cpp src/lib/text/*.cpp src/lib/unicode/*.cpp fuzz/pysyntax_fuzz.cpp
