#!/usr/bin/env bash
# Installs what is missing, builds the library and the sample host (release
# configuration) and runs the host: it loads libzarnquib.so and drives it.
# Extra arguments go to the host (see tools/host_sample/README or --help).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
# ccache hits across checkouts in other folders (CI clones afresh).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
mkdir -p "$top/build"
ZQ_TARGET="zarnquib host_sample zqbig kivsample locsample soundsample" "$top/scripts/build.sh" release -DCMAKE_BUILD_TYPE=Release \
  -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=OFF -DZQ_BUILD_FUZZ=OFF
bin="$top/build/release/bin"
# The library starts only with "main.big" in the data directory beside the game.
# Its first two entries are the main movie's data and constants (kivsample).
"$top/scripts/sample-data.sh" "$bin"
# With a display, the sample movie (splash, then main menu) shows in a window of the stage's size, drawn by
# the OpenGL back end.
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec "$bin/host_sample" --window --opengl --size 1280x768 "$@"
fi
exec "$bin/host_sample" "$@"
