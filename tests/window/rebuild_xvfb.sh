#!/usr/bin/env bash
# The offer to rebuild a header that is gone, in the real window program under Xvfb, driven by
# synthetic input (xdotool). The take is a sox recording whose first 44 bytes were zeroed; the
# reference another recording of the same "recorder" (rate, channels, encoding).
#   1. "Corriger un fichier": the "Erreur" box, then the offer (the window's title); Escape on
#      the offer, then the offer taken and the reference dialog cancelled: nothing written, no
#      undo file.
#   2. the offer taken and the reference typed into its dialog: the file is a wave file again
#      (wavheader check), and the window shows it as the correction and both listings show it:
#      its labels and lists are, pixel for pixel, those that "Corriger un fichier", "List
#      Header" and "List WaveFormat" show of it in a window started afresh (writing nothing),
#      and not those of the zeroed file.
# Usage: rebuild_xvfb.sh PROGRAM WAVHEADER ARTEFACT_FOLDER
# Exits 77 (skipped) when a tool is missing.
set -euo pipefail
# shellcheck source=../support/xvfb_window.sh
source "$(dirname "$0")/../support/xvfb_window.sh"

program=$1
wavheader=$2
require_tools Xvfb xdotool import convert compare sox dd cmp
for file in "$program" "$wavheader"; do
  [ -x "$file" ] || { echo "FAIL: no program at $file" >&2; exit 1; }
done

start_xvfb "$3"
sox -n -r 16000 -c 1 -b 16 "$work/reference.wav" synth 3 sine 440 sine 660
sox -n -r 16000 -c 1 -b 16 "$work/take.wav" synth 3 sine 300 sine 500
dd if=/dev/zero of="$work/take.wav" bs=44 count=1 conv=notrunc status=none
cp "$work/take.wav" "$work/zeroed.wav"

start_window "$program" "$work/take.wav"
wait_for 10 "the window to be painted" has_ink "Sélectionner" 12 12 67 17
# The zeroed file's lines, which a rebuild that left the lists would leave.
click 45 196  # "List Header"
wait_for 10 "the header lines" has_ink list1 92 188 465 89
click 45 312  # "List WaveFormat"
wait_for 10 "the wave format lines" has_ink list2 92 292 465 89
shot zeroed.png

# box_titled TITLE: a window of the program other than the main one, with that title
box_titled() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$app_pid" --name "^$1\$" 2>/dev/null); do
    [ "$w" = "$window" ] && continue
    box=$w
    return 0
  done
  return 1
}
press_in() {  # press_in TITLE KEY: once that box shows, the key, and the box goes
  wait_for 20 "the box \"$1\"" box_titled "$1"
  local pressed=$box
  sleep 0.2  # the box takes the keyboard once mapped
  xdotool key --clearmodifiers "$2"
  wait_for 20 "the box \"$1\" to close" bash -c "! xdotool search --onlyvisible --name '^$1\$' |
    grep -qx '$pressed'"
}
nothing_written() {
  only_main_window || fail "a box stayed open after $1"
  cmp -s "$work/zeroed.wav" "$work/take.wav" || fail "the file changed after $1"
  [ ! -e "$work/take.wav.rebuild-undo" ] || fail "an undo file was written after $1"
}
non_riff_then_offer() {
  click 468 20  # "Corriger un fichier"
  press_in Erreur Return
  wait_for 20 "the offer to rebuild" box_titled "Création header wave"
}

# --- 1. cancels -------------------------------------------------------------------------------
non_riff_then_offer
press_in "Création header wave" Escape
wait_for 10 "the window alone" only_main_window
nothing_written "the offer was cancelled"

non_riff_then_offer
press_in "Création header wave" Return  # "Choisir l'enregistrement…", the default button
press_in "Enregistrement du même appareil" Escape
wait_for 10 "the window alone" only_main_window
nothing_written "the reference dialog was cancelled"

# --- 2. the rebuild ---------------------------------------------------------------------------
non_riff_then_offer
press_in "Création header wave" Return
wait_for 20 "the reference dialog" box_titled "Enregistrement du même appareil"
sleep 0.2
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 -- "$work/reference.wav"
# Enter may first close the name completion list; then the next Enter accepts.
for _ in 1 2 3 4; do
  xdotool key --clearmodifiers Return
  for _ in $(seq 20); do box_titled "Enregistrement du même appareil" || break 2; sleep 0.05; done
done
wait_for 30 "the rebuild's undo file" test -e "$work/take.wav.rebuild-undo"
wait_for 10 "the window alone" only_main_window
"$wavheader" check "$work/take.wav" >"$artefacts/check.log" 2>&1 ||
  fail "the rebuilt file is no sound wave file: $(cat "$artefacts/check.log")"
cp "$work/take.wav" "$work/rebuilt.wav"
# The window's last paints once the command has ended.
sleep 1
shot rebuilt.png

# The same file in a window started afresh (labels at 00000, lists empty), corrected and listed.
stop "$app_pid"
start_window "$program" "$work/take.wav"
wait_for 10 "the window to be painted" has_ink "Sélectionner" 12 12 67 17
click 468 20  # "Corriger un fichier"
click 45 196  # "List Header"
click 45 312  # "List WaveFormat"

# as_rebuilt X Y W H: the window shows in that area what it showed after the rebuild
as_rebuilt() { shot corrected.png && same rebuilt.png corrected.png "$@"; }
same() {  # same A B X Y W H: the two screenshots alike in that area
  local shot differing
  for shot in "$1" "$2"; do
    convert "$artefacts/$shot" -crop "${5}x${6}+${3}+${4}" +repage "$work/crop-$shot"
  done
  differing=$(compare -metric AE "$work/crop-$1" "$work/crop-$2" null: 2>&1) || true
  [ "$differing" = 0 ]
}
# The labels' area (136,64 to 560,150), then each list.
for area in "136 64 425 87 labels" "88 184 473 97 header-list" "88 288 473 97 format-list"; do
  read -r x y w h name <<<"$area"
  same zeroed.png rebuilt.png "$x" "$y" "$w" "$h" &&
    fail "the $name after the rebuild are those of the zeroed file (zeroed.png, rebuilt.png)"
  wait_for 20 "the $name as after the rebuild (rebuilt.png, corrected.png)" as_rebuilt "$x" "$y" "$w" "$h"
done
only_main_window || fail "a box opened for the correction of the rebuilt file"
cmp -s "$work/rebuilt.wav" "$work/take.wav" || fail "the rebuilt file needed a repair"

stop "$app_pid"
app_pid=""
echo "PASS"
