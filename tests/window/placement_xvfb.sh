#!/usr/bin/env bash
# Where the real window program opens on a real X server (Xvfb) of a given size, with Qt's
# scaling (QT_SCALE_FACTOR), which leaves fewer of the window's pixels on the same screen, and
# with or without a window manager that frames the window: at GEOMETRY, and on the screen,
# frame included: whole where the screen is large enough, else from its left or top edge. The
# window's place is read from the X server (xwininfo, and the frame's extents with xprop).
# Usage: placement_xvfb.sh PROGRAM ARTEFACT_FOLDER SCREEN SCALE GEOMETRY [WINDOW_MANAGER]
#   SCREEN          the X screen in pixels, WIDTHxHEIGHT
#   SCALE           the program's QT_SCALE_FACTOR
#   GEOMETRY        WIDTHxHEIGHT+X+Y in screen pixels: the window's size without its frame, and
#                   where its frame's corner is. X may be R: the frame ends at the screen's
#                   right edge; Y may be B: at its bottom edge (a frame's size is the theme's);
#                   either may be *: anywhere on the screen (a scaled frame of an odd width
#                   comes out a pixel either way).
#   WINDOW_MANAGER  a window manager to run first (openbox)
# Exits 77 (skipped) when a tool is missing.
set -euo pipefail
# shellcheck source=../support/xvfb_window.sh
source "$(dirname "$0")/../support/xvfb_window.sh"

program=$1
screen=$3
scale=$4
expected=$5
manager=${6:-}

require_tools Xvfb xdotool xwininfo xprop import $manager
[ -x "$program" ] || { echo "FAIL: no program at $program" >&2; exit 1; }

start_xvfb "$2" "$screen"
manager_pid=""
if [ -n "$manager" ]; then
  trap '[ -z "$manager_pid" ] || stop "$manager_pid"; cleanup' EXIT
  "$manager" >"$artefacts/$manager.log" 2>&1 &
  manager_pid=$!
  wait_for 10 "$manager to manage the screen" \
    sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
fi
export QT_SCALE_FACTOR=$scale
start_window "$program"

read -r screen_width screen_height <<<"${screen/x/ }"
IFS='x+' read -r want_width want_height want_x want_y <<<"$expected"

# The window's client area and its frame as the X server has them: "W H X Y FW FH FX FY".
measure() {
  local extents left=0 right=0 top=0 bottom=0
  read -r width height x y < <(xwininfo -id "$window" | awk -F: '
    /Absolute upper-left X/ {x = $2 + 0} /Absolute upper-left Y/ {y = $2 + 0}
    /^ *Width/ {w = $2 + 0} /^ *Height/ {h = $2 + 0}
    END {print w, h, x, y}')
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,)
  [ -z "$extents" ] || read -r left right top bottom <<<"$extents"
  frame_width=$((width + left + right))
  frame_height=$((height + top + bottom))
  frame_x=$((x - left))
  frame_y=$((y - top))
  geometry="${width}x${height}+${x}+${y}, frame ${frame_width}x${frame_height}+${frame_x}+${frame_y}"
}
at_expected_place() {
  measure
  local wanted_x=$want_x wanted_y=$want_y
  [ "$wanted_x" != R ] || wanted_x=$((screen_width - frame_width))
  [ "$wanted_y" != B ] || wanted_y=$((screen_height - frame_height))
  [ "$wanted_x" != '*' ] || wanted_x=$frame_x
  [ "$wanted_y" != '*' ] || wanted_y=$frame_y
  ((width == want_width && height == want_height && frame_x == wanted_x && frame_y == wanted_y))
}
for _ in $(seq 60); do at_expected_place && break; sleep 0.05; done
shot placement.png
at_expected_place ||
  fail "on a $screen screen at scale $scale ${manager:+under $manager }the window is at $geometry, not $expected"

# On the screen: whole along each side the screen is long enough for, else from its edge.
on_screen() {  # on_screen START LENGTH SCREEN_LENGTH
  if (($2 <= $3)); then (($1 >= 0 && $1 + $2 <= $3)); else (($1 == 0)); fi
}
on_screen "$frame_x" "$frame_width" "$screen_width" || fail "the window ($geometry) leaves the screen sideways"
on_screen "$frame_y" "$frame_height" "$screen_height" || fail "the window ($geometry) leaves the screen downwards"

stop "$app_pid"
app_pid=""
echo "PASS: on a $screen screen at scale $scale ${manager:+under $manager }the window is at $geometry"
