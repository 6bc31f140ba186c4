#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of its own and runs the whole test suite inside the test
# environment, the end-to-end runs of the sanitized program included.
#   tools/sanitize.sh [CTEST ARGS...]
# KESTRUNE_SANITIZE_BUILD names the build folder (default: build-sanitize in
# the sources). Every report, from the tests and from every program they start,
# goes to a file in that folder's sanitizer-logs/; the run fails when a test
# fails or when any report was written. Leaks inside system libraries are
# suppressed by tools/lsan.supp.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTRUNE_SANITIZE_BUILD:-$src/build-sanitize}

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build "$build"

logs=$build/sanitizer-logs
rm -rf "$logs"
mkdir -p "$logs"
chmod 1777 "$logs" # tests that give up root write their reports here too

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:log_path=$logs/asan:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"
export LSAN_OPTIONS="suppressions=$src/tools/lsan.supp:print_suppressions=0"

status=0
"$src/tools/testenv.sh" ctest --test-dir "$build" --output-on-failure -j2 "$@" || status=$?

reports=$(find "$logs" -type f | sort)
if [ -n "$reports" ]; then
    echo "sanitize: reports were written:" >&2
    for f in $reports; do
        echo "== $f" >&2
        head -n 60 "$f" >&2
    done
    status=1
fi
exit $status
