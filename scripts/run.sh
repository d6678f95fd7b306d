#!/usr/bin/env bash
# Builds the library and the sample host (scripts/sample-build.sh) and runs
# the host: it loads libzarnquib.so and drives it. With a display the sample
# movie shows in a window of the stage's size, drawn by the OpenGL back end,
# until the window is closed (Escape or its close button); without one the
# host runs 120 frames headless and says what the library did.
# Extra arguments go to the host (host_sample --help lists them).
# Ctrl-C at any moment stops it: while it installs, configures, builds or
# writes the data, that step and the script ("run: interrupted", exit code
# 130); while the host runs, the host (which says so itself, and exits 130).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
interrupted() {
  echo "run: interrupted" >&2
  exit "$1"
}
trap 'interrupted 130' INT
trap 'interrupted 143' TERM
status=0
bin=$("$top/scripts/sample-build.sh") || status=$?
# A step stopped by a signal (the script's own may have been ignored).
(( status == 0 )) || { (( status > 128 )) && interrupted "$status"; exit "$status"; }
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  # The library's own window, unless the game's is asked for.
  window=--window
  for argument in "$@"; do [[ $argument == --game-window ]] && window=; done
  exec "$bin/host_sample" $window --opengl "$@"
fi
exec "$bin/host_sample" "$@"
