#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own, and runs the tag
# module's target on inputs of up to 300 bytes.
#   tools/fuzz.sh 20s       fuzz for 20 seconds
#   tools/fuzz.sh 1000000   fuzz for 1,000,000 inputs
# KESTRUNE_FUZZ_BUILD names the build folder (default: build-fuzz in the sources).
# Exits non-zero on a crash, a leak or undefined behaviour; the input that
# caused it is kept in the build folder as crash-*, leak-* or timeout-*.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTRUNE_FUZZ_BUILD:-$src/build-fuzz}
arg=${1:-20s}
case $arg in
  [0-9]*s) [[ ${arg%s} =~ ^[0-9]+$ ]] || { echo "usage: $0 SECONDSs|RUNS" >&2; exit 2; }
           limit=(-max_total_time="${arg%s}") ;;
  [0-9]*)  [[ $arg =~ ^[0-9]+$ ]] || { echo "usage: $0 SECONDSs|RUNS" >&2; exit 2; }
           limit=(-runs="$arg") ;;
  *)       echo "usage: $0 SECONDSs|RUNS" >&2; exit 2 ;;
esac

cmake -S "$src" -B "$build" -G Ninja -DKESTRUNE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" id3_fuzz

# A scratch corpus grown from the seeds; the seeds themselves stay as they are.
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$src"/fuzz/corpus/id3/* "$corpus"/

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build/fuzz/id3_fuzz" -max_len=300 "${limit[@]}" -print_final_stats=1 \
  -artifact_prefix="$build/" "$corpus"
