#!/usr/bin/env bash
# A tag fuzz target for at least 1,000,000 inputs under AddressSanitizer and
# UndefinedBehaviorSanitizer (a clang build of its own): the ID3v1 module's
# by default, the TagLib tag path's with "othertags" as second argument.
set -euo pipefail
exec "$(cd "$(dirname "$0")/../.." && pwd)/tools/fuzz.sh" "${1:-1000000}" "${2:-id3}"
