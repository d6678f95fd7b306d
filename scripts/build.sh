#!/usr/bin/env bash
# build.sh TREE [cmake options...]: configures and builds build/TREE with ninja.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tree=$1; shift
jobs=${ZQ_JOBS:-$(nproc)}
# The compiler cache's depend mode (see CMakeLists.txt).
export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
mkdir -p "$top/build"
# Ctrl-C: the step running stops (ninja removes what it half wrote) and so
# does the script, with the interrupted code.
trap 'exit 130' INT
trap 'exit 143' TERM
status=0
cmake -S "$top" -B "$top/build/$tree" -G Ninja "$@" > "$top/build/$tree.configure.log" 2>&1 || status=$?
# A configure stopped by a signal is no failure to show.
(( status == 0 )) || { (( status > 128 )) && exit "$status"; cat "$top/build/$tree.configure.log"; exit 1; }
cmake --build "$top/build/$tree" -j "$jobs" ${ZQ_TARGET:+--target $ZQ_TARGET}
