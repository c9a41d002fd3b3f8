#!/usr/bin/env bash
# Builds the configuration-settings reader fuzzer with AddressSanitizer and
# UBSan into build/fuzz/config_literals_fuzz: a libFuzzer binary with clang,
# else the standalone mutation driver with g++. Run, for example:
#   build/fuzz/config_literals_fuzz -max_total_time=300 <seed config files or corpus dir>
source "$(dirname "${BASH_SOURCE[0]}")/build_fuzzer.sh"
build_fuzzer config_literals_fuzz src/lib/jstokens/*.cpp src/ecosystems/plan/config_literals.cpp fuzz/config_literals_fuzz.cpp
