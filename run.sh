#!/usr/bin/env bash
# Installs what is missing, builds, and opens the window "Création header wave".
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DWAVHEADER_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<MSG

No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open here.
The command-line companion does the same work without a window:

  build/cli/wavheader header FILE.wav     # the chunk layout ("List Header")
  build/cli/wavheader format FILE.wav     # the wave format fields ("List WaveFormat")
  build/cli/wavheader check *.wav         # which files have wrong size fields (nothing written)
  build/cli/wavheader fix FILE.wav...     # repair the two size fields in place
  build/cli/wavheader --help

MSG
  exit 0
fi
exec build/app/wavheader-gui
