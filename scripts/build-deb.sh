#!/usr/bin/env bash
# Builds the Debian packages wavheader, libwavheader1, libwavheader-dev and python3-wavheader
# (wavheader_VERSION_ARCH.deb and so on): a release build with Debian's hardening flags, packed by
# CPack's DEB generator (see packaging/CMakeLists.txt). The prefix /usr gives the library its
# multiarch folder (lib/<triplet>) and the pkg-config file the paths it is installed at.
# Usage: scripts/build-deb.sh [OUT_FOLDER [BUILD_FOLDER]]    (default: dist, build-deb)
# Then:  apt-get install ./dist/wavheader_*.deb    (or the library's, the module's packages)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-dist}
build=${2:-build-deb}
scripts/install-deps.sh deb

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWAVHEADER_BUILD_GUI=ON \
      -DWAVHEADER_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
      -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "$(nproc)"
cpack --config "$build/CPackConfig.cmake" -B "$out"
rm -rf "$out/_CPack_Packages"
