#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest:
#   1. the normal build: core, window (offscreen and under Xvfb), command-line tool, round trips,
#      and the Debian package (scripts/build-deb.sh) checked and run unpacked;
#   2. the core tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. each fuzz target for a short, bounded time (clang's libFuzzer);
#   4. libwavheader's calls from eight threads at once under ThreadSanitizer;
#   5. the Windows cross-build (MinGW-w64), its tests run under Wine, wavheader.exe compared
#      with the Linux build's wavheader.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
jobs=$(nproc)

echo "== sanitizer build (ASan + UBSan): core and command-line tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWAVHEADER_SANITIZE=ON \
      -DWAVHEADER_BUILD_GUI=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

if [ -f fuzz/CMakeLists.txt ]; then
  echo "== fuzz targets, a short run each"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAVHEADER_FUZZ=ON \
        -DWAVHEADER_BUILD_GUI=OFF -DWAVHEADER_BUILD_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build-fuzz -j "$jobs"
  ctest --test-dir build-fuzz --output-on-failure -L fuzz
fi

echo "== main build: every test"
cmake -S . -B build -G Ninja -DWAVHEADER_BUILD_TESTS=ON -DWAVHEADER_BUILD_GUI=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== ThreadSanitizer: libwavheader's calls from eight threads"
# Only the one program: the core and the library under ThreadSanitizer, and the threads over them.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWAVHEADER_SANITIZE_THREAD=ON \
      -DWAVHEADER_BUILD_GUI=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target library_threads
ctest --test-dir build-tsan --output-on-failure --no-tests=error -R '^library_threads$'

echo "== Windows cross-build, tests under Wine"
# After the main build: the command-line tests compare wavheader.exe with its wavheader.
cmake -S . -B build-windows -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake \
      -DWAVHEADER_BUILD_TESTS=ON -DWAVHEADER_LINUX_WAVHEADER="$PWD/build/cli/wavheader" >/dev/null
cmake --build build-windows -j "$jobs"
ctest --test-dir build-windows --output-on-failure -j "$jobs"
