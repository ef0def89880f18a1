#!/usr/bin/env bash
# A repair on a disk whose sync takes 3 s (a slow USB stick, a network share), in the real
# window program under Xvfb, with a preloaded shim that slows fdatasync down:
#   - the program syncs the file it repaired, once, before the command ends;
#   - while the sync runs, the window goes on painting: made wider then, it paints the strip it
#     gains before the sync has ended (a window waiting on the disk would leave it unpainted);
#   - once the sync has ended the file's bytes are repaired.
# Usage: slow_sync_xvfb.sh PROGRAM SHIM ARTEFACT_FOLDER
# Exits 77 (skipped) when a tool is missing.
set -euo pipefail
# shellcheck source=../support/xvfb_window.sh
source "$(dirname "$0")/../support/xvfb_window.sh"

program=$1
shim=$2
require_tools Xvfb xdotool import convert sox od dd cmp
[ -x "$program" ] || { echo "FAIL: no program at $program" >&2; exit 1; }
[ -f "$shim" ] || { echo "FAIL: no shim at $shim" >&2; exit 1; }

start_xvfb "$3"
sox -n -r 8000 -c 1 -b 16 "$work/original.wav" synth 1 sine 440
damage "$work/original.wav" "$work/damaged.wav"
log=$work/sync.log
: >"$log"

start_window env LD_PRELOAD="$shim" SLOW_SYNC_FILE="$work/damaged.wav" SLOW_SYNC_SECONDS=3 \
  SLOW_SYNC_LOG="$log" "$program" "$work/damaged.wav"
wait_for 5 "the window to be painted" has_ink "Sélectionner" 12 12 67 17

syncs() { grep -c "^$1 $work/damaged.wav\$" "$log" || true; }
sync_started() { (($(syncs start) > 0)); }
sync_ended() { (($(syncs end) > 0)); }
# strip_painted X: the window's area right of X, down to its last 20 rows, is all of the
# window's own background colour, as a blank spot of the window shows it.
strip_painted() {
  shot strip.png
  local background strip
  background=$(convert "$artefacts/strip.png" -crop 1x1+570+170 +repage -format '%[hex:p{0,0}]' info:)
  strip=$(convert "$artefacts/strip.png" -crop "100x420+$1+10" +repage -unique-colors \
    -format '%w %[hex:p{0,0}]' info:)
  [ "$strip" = "1 $background" ]
}

click 468 20  # "Corriger un fichier" (376,8 185x25)
wait_for 5 "the repaired file's sync to start" sync_started
xdotool windowsize "$window" 700 451
wait_for 2 "the window to paint the strip it gained" strip_painted 590
sync_ended && fail "the window painted only once the sync had ended"
echo "painted while the sync ran"

wait_for 10 "the sync to end" sync_ended
check_repaired "$work/original.wav" "$work/damaged.wav"
(($(syncs start) == 1)) || fail "$(syncs start) syncs of the repaired file, not 1"

stop "$app_pid"
app_pid=""
echo "PASS"
