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

program=$1
artefacts=$2
screenshot_copy=${3:-}

for tool in Xvfb xdotool xwininfo import convert sox od dd cmp; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x "$program" ] || { echo "FAIL: no program at $program" >&2; exit 1; }

mkdir -p "$artefacts"
rm -f "$artefacts"/*.png "$artefacts"/*.log
work=$(mktemp -d "${TMPDIR:-/tmp}/wavheader-e2e-XXXXXX")
xvfb_pid=""
app_pid=""
window=""

stop() {  # stop PID: ends one process we started, and reaps it
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  [ -z "$app_pid" ] || stop "$app_pid"
  [ -z "$xvfb_pid" ] || stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -n "$window" ]; then import -display "$DISPLAY" -window root "$artefacts/failure.png" 2>/dev/null || true; fi
  echo "screen at the failure: $artefacts/failure.png; program output: $artefacts/program.log" >&2
  exit 1
}

# wait_for SECONDS WHAT COMMAND...: runs COMMAND every 50 ms until it succeeds.
wait_for() {
  local deadline=$(($(date +%s%N) + $1 * 1000000000)) what=$2
  shift 2
  until "$@"; do
    (($(date +%s%N) < deadline)) || fail "timed out waiting for $what"
    sleep 0.05
  done
}

# --- the X server, on a display number it picks itself, and the program on it ---------------
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$artefacts/xvfb.log" &
xvfb_pid=$!
wait_for 10 "Xvfb to start" test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config"

"$program" >"$artefacts/program.log" 2>&1 &
app_pid=$!

find_window() {
  window=$(xdotool search --onlyvisible --pid "$app_pid" --name 'header wave$' 2>/dev/null | head -n1)
  [ -n "$window" ]
}
wait_for 15 "the window \"Création header wave\"" find_window
title=$(xdotool getwindowname "$window")
[ "$title" = "Création header wave" ] || fail "window title is '$title'"
geometry=$(xwininfo -id "$window" | sed -n 's/^ *-geometry //p')
[ "$geometry" = "577x451+257+160" ] || fail "window geometry is $geometry, not 577x451+257+160"

# --- helpers on the window ---------------------------------------------------------------------
click() {  # click X Y: a left click at window coordinates
  xdotool mousemove --window "$window" "$1" "$2" click 1
}
visible_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true; }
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
only_main_window() { [ "$(visible_windows)" = "$window" ]; }
shot() { import -window "$window" "$artefacts/$1"; }
# ink SHOT X Y W H: share of dark pixels in that part of a screenshot, in thousandths
ink() {
  convert "$artefacts/$1" -crop "${4}x${5}+${2}+${3}" +repage -colorspace Gray -threshold 50% \
    -negate -format '%[fx:int(1000*mean)]' info:
}
has_ink() {  # has_ink WHAT X Y W H: takes a screenshot and looks for text in that area
  shot "probe.png"
  (($(ink probe.png "$2" "$3" "$4" "$5") > 5))
}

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

le32() {  # le32 FILE OFFSET: an unsigned little-endian 32-bit field
  local b
  read -r -a b < <(od -An -tu1 -j "$2" -N4 "$1")
  echo $((b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24))
}
zero32() { printf '\0\0\0\0' | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
data_offset() {  # data_offset FILE: the data chunk's data offset, walking the chunks from 12
  local file=$1 pos=12 size
  while [ "$(dd if="$file" bs=1 skip="$pos" count=4 status=none | tr -d '\0')" != "data" ]; do
    size=$(le32 "$file" $((pos + 4)))
    pos=$((pos + 8 + size + size % 2))
    ((pos + 8 <= $(stat -c %s "$file"))) || fail "no data chunk in $file"
  done
  echo $((pos + 8))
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
cp "$work/original.wav" "$work/damaged.wav"
offset=$(data_offset "$work/original.wav")
zero32 "$work/damaged.wav" 4
zero32 "$work/damaged.wav" $((offset - 4))
cmp -s "$work/original.wav" "$work/damaged.wav" && fail "the damage changed nothing"
length=$(stat -c %s "$work/original.wav")

choose_file "$work/damaged.wav"
click 468 20  # "Corriger un fichier" (376,8 185x25)
wait_for 10 "the repaired file" cmp -s "$work/original.wav" "$work/damaged.wav"
shot after-correction.png
only_main_window || fail "a box opened during the correction"

riff=$(le32 "$work/damaged.wav" 4)
data=$(le32 "$work/damaged.wav" $((offset - 4)))
[ "$(stat -c %s "$work/damaged.wav")" = "$length" ] || fail "the file's length changed"
[ "$riff" = $((length - 8)) ] || fail "RIFF size $riff, expected $((length - 8))"
[ "$data" = $((length - offset)) ] || fail "data size $data, expected $((length - offset))"
echo "repaired: RIFF size $riff, data size $data at $((offset - 4)), length $length, other bytes unchanged"

stop "$app_pid"
app_pid=""
echo "PASS"
