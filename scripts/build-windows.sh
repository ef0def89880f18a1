#!/usr/bin/env bash
# Builds the Windows downloads on Linux: both programs and libwavheader cross-built for 64-bit
# Windows with MinGW-w64 (cmake/mingw-w64-x86_64.cmake) in BUILD_FOLDER, then packed by
# packaging/windows/package.sh into
#   OUT_FOLDER/wavheader-VERSION-windows-x64.zip     unpack anywhere and run
#   OUT_FOLDER/wavheader-VERSION-setup-x64.exe       per-user installer, no administrator
# Usage: scripts/build-windows.sh [OUT_FOLDER [BUILD_FOLDER]]    (default: dist, build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-dist}
build=${2:-build-windows}
scripts/install-deps.sh windows

# Other settings a build folder already has (the tests' among them) stay as they are: this
# script and ./test.sh share build-windows.
cmake -S . -B "$build" -G Ninja --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" \
      -DWAVHEADER_BUILD_WINAPP=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target wavheader wavheader-gui libwavheader
packaging/windows/package.sh "$out" "$build/cli/wavheader.exe" "$build/winapp/wavheader-gui.exe" \
                             "$build/libwavheader/wavheader.dll" "$build/libwavheader/libwavheader.dll.a" \
                             "$build/winapp/wavheader-gui.ico"
