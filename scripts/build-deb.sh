#!/usr/bin/env bash
# Builds the Debian package wavheader_VERSION_ARCH.deb: a release build of both programs with
# Debian's hardening flags, packed by CPack's DEB generator (see packaging/CMakeLists.txt).
# Usage: scripts/build-deb.sh [OUT_FOLDER [BUILD_FOLDER]]    (default: dist, build-deb)
# Then:  apt-get install ./dist/wavheader_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-dist}
build=${2:-build-deb}
scripts/install-deps.sh deb

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWAVHEADER_BUILD_GUI=ON \
      -DWAVHEADER_BUILD_TESTS=OFF \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "$(nproc)"
cpack --config "$build/CPackConfig.cmake" -B "$out"
rm -rf "$out/_CPack_Packages"
