#!/usr/bin/env bash
# build.sh TREE [cmake options...]: configures and builds build/TREE with ninja.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tree=$1; shift
jobs=${ZQ_JOBS:-$(nproc)}
# The compiler cache's depend mode (see CMakeLists.txt).
export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
mkdir -p "$top/build"
cmake -S "$top" -B "$top/build/$tree" -G Ninja "$@" > "$top/build/$tree.configure.log" 2>&1 \
  || { cat "$top/build/$tree.configure.log"; exit 1; }
cmake --build "$top/build/$tree" -j "$jobs" ${ZQ_TARGET:+--target $ZQ_TARGET}
