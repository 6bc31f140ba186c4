#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own, and runs one:
# the ID3v1 module's (id3, the default, inputs of up to 300 bytes) or the
# TagLib tag path's (othertags, whole small files of every format).
#   tools/fuzz.sh 20s                 fuzz the ID3v1 module for 20 seconds
#   tools/fuzz.sh 1000000             fuzz it for 1,000,000 inputs
#   tools/fuzz.sh 20s othertags       fuzz the other tags for 20 seconds
# KESTRUNE_FUZZ_BUILD names the build folder (default: build-fuzz in the sources).
# Exits non-zero on a crash, a leak or undefined behaviour; the input that
# caused it is kept in the build folder as crash-*, leak-* or timeout-*.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTRUNE_FUZZ_BUILD:-$src/build-fuzz}
arg=${1:-20s}
target=${2:-id3}
case $target in
  id3)       maxlen=300 ;;
  othertags) maxlen=20000 ;;
  *)         echo "unknown fuzz target: $target (id3 or othertags)" >&2; exit 2 ;;
esac
case $arg in
  [0-9]*s) [[ ${arg%s} =~ ^[0-9]+$ ]] || { echo "usage: $0 SECONDSs|RUNS" >&2; exit 2; }
           limit=(-max_total_time="${arg%s}") ;;
  [0-9]*)  [[ $arg =~ ^[0-9]+$ ]] || { echo "usage: $0 SECONDSs|RUNS" >&2; exit 2; }
           limit=(-runs="$arg") ;;
  *)       echo "usage: $0 SECONDSs|RUNS" >&2; exit 2 ;;
esac

cmake -S "$src" -B "$build" -G Ninja -DKESTRUNE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" "${target}_fuzz"

# A scratch corpus grown from the seeds; the seeds themselves stay as they are.
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$src"/fuzz/corpus/"$target"/* "$corpus"/

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build/fuzz/${target}_fuzz" -max_len="$maxlen" "${limit[@]}" -print_final_stats=1 \
  -artifact_prefix="$build/" "$corpus"
