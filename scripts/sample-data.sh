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
# Everything is made in a staging folder beside the data and then moved into
# place a file at a time: a run stopped at any moment (Ctrl-C) leaves each
# file whole, the old one or the new, and no staging folder behind.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tools=$(cd "$1" && pwd)
bin=$(cd "${2:-$1}" && pwd)
# The traps go first: a signal the moment the staging folder is made still
# takes it away.
staging=""
trap 'if [[ -n "$staging" ]]; then rm -rf "$staging"; fi' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
staging=$(mktemp -d "$bin/.sample-data.XXXXXX")
mkdir -p "$staging/main" "$staging/lib" "$staging/trax" "$staging/out/loc" "$staging/out/audio/trax"
out=$staging/out
"$tools/kivsample" "$staging/main" "$staging/lib"
cp -R "$top/tools/host_sample/data/." "$staging/main/"
# The font list names files beside it (fonts-dejavu-core).
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$out/"
printf 'DejaVuSans.ttf\n' > "$out/fonts.txt"
# Shape geometry is read in place: entries start on 16-byte boundaries.
"$tools/zqbig" pack -a 16 "$out/main.big" "$staging/main" > /dev/null
# The movie the main menu imports from.
"$tools/zqbig" pack -a 16 "$out/lib.big" "$staging/lib" > /dev/null
"$tools/locsample" "$out/loc"
# The soundtrack's own tracks, played when nothing else is queued.
"$tools/soundsample" "$staging/trax"
"$tools/zqbig" pack -a 16 "$out/audio/trax/os22.big" "$staging/trax" > /dev/null
# The advertising kit's media: the ad manager starts when its service's folder
# is there.
cp -R "$top/tools/host_sample/ads" "$out/ads"
# The release configuration also wants "extra.xml" in the data directory.
printf '<?xml version="1.0"?>\n<extra/>\n' > "$out/extra.xml"

# Into place: each file by a rename, the ads folder whole (no file of an
# older kit stays), signals held off until it is done.
trap '' INT TERM
mkdir -p "$bin/quibdata"
(cd "$out" && find . -path ./ads -prune -o -type f -print) | while read -r file; do
  mkdir -p "$bin/quibdata/$(dirname "$file")"
  mv -f "$out/$file" "$bin/quibdata/$file"
done
[[ -e "$bin/quibdata/ads" ]] && mv "$bin/quibdata/ads" "$staging/old-ads"
mv "$out/ads" "$bin/quibdata/ads"
