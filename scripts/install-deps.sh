#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, if any is missing.
# Usage: scripts/install-deps.sh [run|test|bench|deb|windows]
set -euo pipefail

# Every build renders the icon (rsvg-convert) and the manual pages (scdoc); wavheader parses its
# command line with CLI11 and writes JSON with nlohmann-json (both headers only).
need=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev librsvg2-bin scdoc libcli11-dev
      nlohmann-json3-dev)
# CPack's Debian generator takes the dependencies from dpkg-shlibdeps, which needs file(1).
deb=(dpkg-dev file)
# Windows programs cross-built with MinGW-w64 (the -posix compilers), run under Wine, packed
# into a zip and an NSIS installer (scripts/build-windows.sh); the window's icon is made with
# ImageMagick. The tests cross-build GoogleTest from its sources (googletest).
windows=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 nsis zip unzip file
         imagemagick googletest)
case "${1:-test}" in
  run) ;;
  test)
    # openbox: a window manager that frames the window under Xvfb, for where the window opens.
    # espeak-ng, alsa-utils and sound-theme-freedesktop: speech and packaged sounds for the
    # rebuild's round trips and the audio detector's tests (read in every encoding that sox and
    # ffmpeg write). python3-pytest runs the Python module's tests; abigail-tools guards the
    # library's ABI (abidw, abidiff).
    need+=(libgtest-dev qt6-base-private-dev xvfb xauth xdotool x11-utils openbox imagemagick sox
           clang libclang-rt-14-dev ffmpeg sndfile-programs "${deb[@]}" lintian
           desktop-file-utils appstream groff-base bash-completion python3 espeak-ng alsa-utils
           sound-theme-freedesktop python3-pytest abigail-tools "${windows[@]}") ;;
  bench)
    # python3: bench/library.sh times the Python module's check against the library's.
    need+=(libbenchmark-dev gnuplot-nox time sox python3) ;;
  deb)
    need+=("${deb[@]}") ;;
  windows)
    need+=("${windows[@]}") ;;
  *) echo "usage: $0 [run|test|bench|deb|windows]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
