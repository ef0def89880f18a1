#!/usr/bin/env bash
# Runs the Windows programs of a cross-build under Wine; the toolchain file makes it the
# emulator through which CMake and ctest start them.
#
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENT...]   runs the program, with its exit status
#   scripts/wine-run.sh --start BUILD_FOLDER        makes the Wine prefix if needed and starts
#                                                   a wineserver that stays
#   scripts/wine-run.sh --stop BUILD_FOLDER         stops that wineserver
#   scripts/wine-run.sh --prefix BUILD_FOLDER       prints the prefix's folder
#
# Each build folder has a Wine prefix of its own, in a temporary folder: made at the first
# use (that takes some ten seconds), then reused. The user's own ~/.wine is never touched.
# A program started while the wineserver stays costs a tenth of a second; without it, each
# start would wait seconds for a wineserver of its own.
set -euo pipefail

# The prefix of the build folder that holds `$1` (a program of the build, or the folder itself).
prefix_for() {
  local folder
  folder=$(cd "$(dirname "$1")" && pwd)
  [ -d "$1" ] && folder=$(cd "$1" && pwd)
  local start=$folder
  while [ "$folder" != / ] && [ ! -f "$folder/CMakeCache.txt" ]; do folder=$(dirname "$folder"); done
  [ "$folder" = / ] && folder=$start
  local key
  key=$(printf '%s' "$folder" | sha1sum | cut -c1-12)
  echo "${TMPDIR:-/tmp}/wavheader-wine-$(id -u)-$key"
}

export WINEDEBUG=-all
# No offer to install Mono or Gecko when the prefix is made: nothing here needs them.
export WINEDLLOVERRIDES="mscoree=;mshtml="
# Wine reads names and arguments from Linux in the locale's character set: UTF-8 whatever the
# caller's locale, so that names in any script reach the programs whole.
export LC_ALL=C.UTF-8

case "${1:-}" in
  --start)
    export WINEPREFIX; WINEPREFIX=$(prefix_for "$2")
    mkdir -p "$WINEPREFIX"
    # The first program makes the prefix; no window is needed for that.
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      DISPLAY= wine wineboot.exe --init >/dev/null 2>&1 || true
      wineserver -w
    fi
    # Stays until --stop, or for ten minutes after its last program when a run was cut short.
    # One that stays already (a run cut short) serves as well.
    wineserver -p600 </dev/null >/dev/null 2>&1 || true
    # The first program of a wineserver starts Wine's own services, which stay with it and keep
    # that program's standard streams open: here, not in a test whose output ctest reads to
    # its end.
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
    ;;
  --stop)
    export WINEPREFIX; WINEPREFIX=$(prefix_for "$2")
    wineserver -k 2>/dev/null || true
    ;;
  --prefix)
    prefix_for "$2"
    ;;
  "")
    echo "usage: $0 PROGRAM.exe [ARGUMENT...] | --start|--stop|--prefix BUILD_FOLDER" >&2
    exit 2
    ;;
  *)
    export WINEPREFIX; WINEPREFIX=$(prefix_for "$1")
    exec wine "$@"
    ;;
esac
