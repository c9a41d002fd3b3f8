# Sourced by the fuzz/build_*_fuzz.sh scripts, from the repository root on:
#   build_fuzzer NAME SOURCE... [-- LINK...]
# builds build/fuzz/NAME with AddressSanitizer and UBSan: a libFuzzer binary
# with clang, else the standalone mutation driver with g++.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_fuzzer() {
  local name=$1
  shift
  local sources=() link=()
  while (($#)); do
    if [[ $1 == -- ]]; then
      shift
      link=("$@")
      break
    fi
    sources+=("$1")
    shift
  done
  local flags=(-std=c++20 -O1 -g -Isrc -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  mkdir -p build/fuzz
  if command -v clang++ >/dev/null; then
    clang++ "${flags[@]}" -fsanitize=fuzzer "${sources[@]}" "${link[@]}" -o "build/fuzz/$name"
  else
    g++ "${flags[@]}" "${sources[@]}" fuzz/standalone_driver.cpp "${link[@]}" -o "build/fuzz/$name"
  fi
  echo "build/fuzz/$name"
}
