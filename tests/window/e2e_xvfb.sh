#!/usr/bin/env bash
# The real window program in a real X server (Xvfb), driven by synthetic input (xdotool):
#   1. finds the window by its title, chooses a wave file through the real open-file dialog
#      (click "Sélectionner", type the path, Enter), clicks "List Header", takes a screenshot,
#      then clicks "List WaveFormat";
#   2. chooses a copy whose RIFF and data size fields were zeroed, clicks "Corriger un fichier"
#      and checks the file's bytes: both size fields right, every other byte and the length as
#      they were.
# Usage: e2e_xvfb.sh PROGRAM ARTEFACT_FOLDER [SCREENSHOT_COPY]
# The screenshots stay in ARTEFACT_FOLDER; with UPDATE_SCREENSHOT=1 the listing screenshot is
# also copied to SCREENSHOT_COPY (the README's picture). Exits 77 (skipped) when a tool is missing.
set -euo pipefail
# shellcheck source=../support/xvfb_window.sh
source "$(dirname "$0")/../support/xvfb_window.sh"

program=$1
screenshot_copy=${3:-}

require_tools Xvfb xdotool xwininfo import convert sox od dd cmp
[ -x "$program" ] || { echo "FAIL: no program at $program" >&2; exit 1; }

start_xvfb "$2"
start_window "$program"
geometry=$(xwininfo -id "$window" | sed -n 's/^ *-geometry //p')
[ "$geometry" = "577x451+257+160" ] || fail "window geometry is $geometry, not 577x451+257+160"

find_dialog() {  # the open-file dialog: the program's tall window other than the main one
  local w
  for w in $(visible_windows); do
    [ "$w" = "$window" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if ((HEIGHT >= 200)); then dialog=$w; return 0; fi
  done
  return 1
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }

choose_file() {  # choose_file PATH: "Sélectionner", type the path into the dialog, Enter
  local path=$1 attempt
  click 45 20
  wait_for 10 "the open-file dialog" find_dialog
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 -- "$path"
  # Enter may first close the name completion list; then the next Enter accepts.
  for attempt in 1 2 3 4; do
    xdotool key --clearmodifiers Return
    for _ in $(seq 20); do viewable "$dialog" || break 2; sleep 0.05; done
  done
  viewable "$dialog" && fail "the open-file dialog did not accept $path"
  wait_for 5 "the dialog's windows to close" only_main_window
  # EditFichier (8,40 553x21) shows the path
  wait_for 5 "the path in the edit box" has_ink edit 12 44 540 13
}

# --- 1. the file choice and both listings ----------------------------------------------------
sox -n -r 8000 -c 1 -b 16 "$work/dictee.wav" synth 1 sine 440
wait_for 5 "the window to be painted" has_ink "Sélectionner" 12 12 67 17
(($(ink probe.png 12 44 540 13) <= 5)) || fail "the edit box is not empty at start"
choose_file "$work/dictee.wav"

click 45 196  # "List Header" (8,184 75x25) -> ListBox1 (88,184 473x97)
wait_for 5 "the header lines" has_ink list1 92 188 465 89
only_main_window || fail "a box opened during \"List Header\""
shot screenshot.png
if [ "${UPDATE_SCREENSHOT:-0}" = 1 ] && [ -n "$screenshot_copy" ]; then
  mkdir -p "$(dirname "$screenshot_copy")"
  cp "$artefacts/screenshot.png" "$screenshot_copy"
  echo "screenshot copied to $screenshot_copy"
fi
click 45 312  # "List WaveFormat" (8,288 75x49) -> ListBox2 (88,288 473x97)
wait_for 5 "the wave format lines" has_ink list2 92 292 465 89
only_main_window || fail "a box opened during \"List WaveFormat\""

# --- 2. the repair of a file whose two size fields were zeroed -------------------------------
sox -n -r 8000 -c 1 -b 16 "$work/original.wav" synth 1 sine 440
damage "$work/original.wav" "$work/damaged.wav"

choose_file "$work/damaged.wav"
click 468 20  # "Corriger un fichier" (376,8 185x25)
wait_for 10 "the repaired file" cmp -s "$work/original.wav" "$work/damaged.wav"
shot after-correction.png
only_main_window || fail "a box opened during the correction"
check_repaired "$work/original.wav" "$work/damaged.wav"

stop "$app_pid"
app_pid=""
echo "PASS"
