#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest inside the
# test environment (Xvfb + openbox, PulseAudio with a null sink, a session bus),
# then runs them all again in a sanitized build (tools/sanitize.sh).
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
./tools/testenv.sh ctest --test-dir build --output-on-failure -j2 "$@"
# The same suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-sanitize/); any report fails the run. KESTRUNE_NO_SANITIZE=1 skips it.
if [ "${KESTRUNE_NO_SANITIZE:-0}" != 1 ]; then
  ./tools/sanitize.sh "$@"
fi
