#!/usr/bin/env bash
# Writes the sample host's data beside it: quibdata/main.big (the main movie
# kivsample builds, its shapes and bitmaps, and the host's data folder),
# quibdata/lib.big (the movie whose clip the main movie imports), the
# font list and font the text fields use (read from the data directory, as
# the localized strings in quibdata/loc are), and the front end's music
# (quibdata/audio/trax/os22.big, the tracks soundsample writes).
#   scripts/sample-data.sh BIN_DIR [HOST_DIR]
# BIN_DIR holds kivsample, zqbig, locsample and soundsample; the data goes beside the host
# in HOST_DIR (BIN_DIR when not given).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tools=$(cd "$1" && pwd)
bin=$(cd "${2:-$1}" && pwd)
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
mkdir -p "$staging/main" "$staging/lib" "$staging/trax"
"$tools/kivsample" "$staging/main" "$staging/lib"
cp -R "$top/tools/host_sample/data/." "$staging/main/"
mkdir -p "$bin/quibdata/loc"
# The font list names files beside it (fonts-dejavu-core).
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$bin/quibdata/"
printf 'DejaVuSans.ttf\n' > "$bin/quibdata/fonts.txt"
# Shape geometry is read in place: entries start on 16-byte boundaries.
"$tools/zqbig" pack -a 16 "$bin/quibdata/main.big" "$staging/main" > /dev/null
# The movie the main menu imports from.
"$tools/zqbig" pack -a 16 "$bin/quibdata/lib.big" "$staging/lib" > /dev/null
"$tools/locsample" "$bin/quibdata/loc"
# The soundtrack's own tracks, played when nothing else is queued.
"$tools/soundsample" "$staging/trax"
mkdir -p "$bin/quibdata/audio/trax"
"$tools/zqbig" pack -a 16 "$bin/quibdata/audio/trax/os22.big" "$staging/trax" > /dev/null
# The advertising kit's media: the ad manager starts when its service's folder
# is there.
rm -rf "$bin/quibdata/ads"
cp -R "$top/tools/host_sample/ads" "$bin/quibdata/ads"
# The release configuration also wants "extra.xml" in the data directory.
printf '<?xml version="1.0"?>\n<extra/>\n' > "$bin/quibdata/extra.xml"
