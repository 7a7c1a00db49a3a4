#!/usr/bin/env bash
# Configures and builds everything into build/ (RelWithDebInfo); parallel jobs capped by memory,
# since a Beast translation unit needs about 600 MB.
set -euo pipefail
cd "$(dirname "$0")/.."
cores=$(nproc)
mem_gb=$(awk '/MemAvailable/ {print int($2/1024/1024)}' /proc/meminfo)
jobs=$(( mem_gb / 2 ))
(( jobs < 1 )) && jobs=1
(( jobs > cores )) && jobs=$cores
# Compile results are shared between clones (CI builds in a fresh folder each time).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j "$jobs" "$@"
