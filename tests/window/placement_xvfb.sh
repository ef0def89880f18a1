#!/usr/bin/env bash
# Where the real window program opens on a real X server (Xvfb) of a given size, with Qt's
# scaling (QT_SCALE_FACTOR), which leaves fewer of the window's pixels on the same screen:
# exactly at GEOMETRY, and on the screen, whole where the screen is large enough, else from
# its left or top edge. The window's place is read from the X server (xwininfo).
# Usage: placement_xvfb.sh PROGRAM ARTEFACT_FOLDER SCREEN SCALE GEOMETRY
#   SCREEN    the X screen in pixels, WIDTHxHEIGHT
#   SCALE     the program's QT_SCALE_FACTOR
#   GEOMETRY  the window in screen pixels, WIDTHxHEIGHT+X+Y
# Exits 77 (skipped) when a tool is missing.
set -euo pipefail
# shellcheck source=../support/xvfb_window.sh
source "$(dirname "$0")/../support/xvfb_window.sh"

program=$1
screen=$3
scale=$4
expected=$5

require_tools Xvfb xdotool xwininfo import
[ -x "$program" ] || { echo "FAIL: no program at $program" >&2; exit 1; }

start_xvfb "$2" "$screen"
export QT_SCALE_FACTOR=$scale
start_window "$program"

# The window's client area as the X server has it, WIDTHxHEIGHT+X+Y from the screen's corner.
window_geometry() {
  xwininfo -id "$window" | awk -F: '
    /Absolute upper-left X/ {x = $2 + 0} /Absolute upper-left Y/ {y = $2 + 0}
    /^ *Width/ {w = $2 + 0} /^ *Height/ {h = $2 + 0}
    END {printf "%dx%d+%d+%d\n", w, h, x, y}'
}
at_expected_place() { geometry=$(window_geometry); [ "$geometry" = "$expected" ]; }
geometry=""
for _ in $(seq 60); do at_expected_place && break; sleep 0.05; done
shot placement.png
[ "$geometry" = "$expected" ] ||
  fail "on a $screen screen at scale $scale the window is at $geometry, not $expected"

# On the screen: whole along each side the screen is long enough for, else from its edge.
read -r width height x y <<<"${geometry//[x+]/ }"
read -r screen_width screen_height <<<"${screen/x/ }"
on_screen() {  # on_screen START LENGTH SCREEN_LENGTH
  if (($2 <= $3)); then (($1 >= 0 && $1 + $2 <= $3)); else (($1 == 0)); fi
}
on_screen "$x" "$width" "$screen_width" || fail "the window ($geometry) leaves the screen sideways"
on_screen "$y" "$height" "$screen_height" || fail "the window ($geometry) leaves the screen downwards"

stop "$app_pid"
app_pid=""
echo "PASS: on a $screen screen at scale $scale the window is at $geometry"
