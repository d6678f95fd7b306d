#!/usr/bin/env bash
# Builds the library and the sample host (scripts/sample-build.sh) and runs
# the host: it loads libzarnquib.so and drives it. With a display the sample
# movie shows in a window of the stage's size, drawn by the OpenGL back end,
# until the window is closed (Escape or its close button); without one the
# host runs 120 frames headless and says what the library did.
# Extra arguments go to the host (host_sample --help lists them).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=$("$top/scripts/sample-build.sh")
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  # The library's own window, unless the game's is asked for.
  window=--window
  for argument in "$@"; do [[ $argument == --game-window ]] && window=; done
  exec "$bin/host_sample" $window --opengl "$@"
fi
exec "$bin/host_sample" "$@"
