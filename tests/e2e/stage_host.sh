#!/usr/bin/env bash
# Puts a private copy of the sample host and the library (with the network
# library, which it finds in its own folder), with the sample data beside
# them, into HOST_DIR: other tests that write data beside the build's own
# programs never meet the suite's.
#   tests/e2e/stage_host.sh BIN_DIR HOST_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$2"
mkdir -p "$2"
cp "$1/host_sample" "$1/libzarnquib.so" "$1/libpellnet.so" "$2/"
"$top/scripts/sample-data.sh" "$1" "$2"
