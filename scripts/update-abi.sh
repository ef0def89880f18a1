#!/usr/bin/env bash
# Writes libwavheader/wavheader.abi, the committed description of the library's interface, from a
# built libwavheader.so.1. Run it only when the interface changes on purpose (a new version of the
# library), from a build with debug information (RelWithDebInfo or Debug):
#   scripts/update-abi.sh [BUILD_FOLDER]      (default: build)
# The description holds only the public header's types, and no path of the machine that wrote it.
set -euo pipefail
cd "$(dirname "$0")/.."
library=${1:-build}/libwavheader/libwavheader.so.1
[ -f "$library" ] || { echo "update-abi.sh: no $library; build the target libwavheader first" >&2; exit 1; }
abidw --headers-dir libwavheader --drop-private-types --exported-interfaces-only \
      --drop-undefined-syms --no-elf-needed --no-corpus-path --no-comp-dir-path --no-show-locs \
      --short-locs --out-file libwavheader/wavheader.abi "$library"
grep -q '<abi-instr' libwavheader/wavheader.abi ||
  { echo "update-abi.sh: $library has no debug information" >&2; exit 1; }
echo "Written: libwavheader/wavheader.abi"
