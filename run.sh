#!/usr/bin/env bash
# Installs what is missing, builds, and starts the player from its build folder.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
# Clones of the project share ccache's objects wherever they lie.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target kestrune
exec ./build/bin/kestrune "$@"
