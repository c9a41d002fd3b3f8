#!/usr/bin/env bash
# Builds the fuzzer of the other stacks' manifest readers with
# AddressSanitizer and UBSan into build/fuzz/stack_manifest_fuzz: a
# libFuzzer binary with clang, else the standalone mutation driver with g++.
# Run, for example:
#   build/fuzz/stack_manifest_fuzz -max_total_time=300 <seed pom.xml, go.mod, Gemfile files>
source "$(dirname "${BASH_SOURCE[0]}")/build_fuzzer.sh"
build_fuzzer stack_manifest_fuzz src/lib/xml/*.cpp src/ecosystems/java/maven.cpp src/ecosystems/go/go_mod.cpp src/ecosystems/go/source_facts.cpp \
  src/ecosystems/ruby/gemfile.cpp src/ecosystems/stacks/line_reader.cpp fuzz/stack_manifest_fuzz.cpp
