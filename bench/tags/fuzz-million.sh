#!/usr/bin/env bash
# The tag module's fuzz target for at least 1,000,000 inputs under
# AddressSanitizer and UndefinedBehaviorSanitizer (a clang build of its own).
set -euo pipefail
exec "$(cd "$(dirname "$0")/../.." && pwd)/tools/fuzz.sh" "${1:-1000000}"
