#!/usr/bin/env bash
# Installs what is missing, builds the library, the sample host, pelld and
# the sample data's tools (release configuration) in build/release, and
# writes the sample data beside the host: what scripts/run.sh and
# scripts/online-demo.sh run. Prints the folder of the programs.
set -euo pipefail
# Ctrl-C at any step stops it and this script (scripts/run.sh and
# scripts/online-demo.sh, which run it, say so).
trap 'exit 130' INT
trap 'exit 143' TERM
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" >&2
# ccache hits across checkouts in other folders (CI clones afresh).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
mkdir -p "$top/build"
# One build at a time in build/release (two demos or runs started at once
# wait for each other here).
exec 9> "$top/build/release.lock"
flock 9
ZQ_TARGET="zarnquib host_sample pelld zqbig kivsample locsample soundsample" "$top/scripts/build.sh" release \
  -DCMAKE_BUILD_TYPE=Release -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=OFF -DZQ_BUILD_FUZZ=OFF >&2
bin="$top/build/release/bin"
# The library starts only with "main.big" in the data directory beside the game.
"$top/scripts/sample-data.sh" "$bin" >&2
echo "$bin"
