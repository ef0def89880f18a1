#!/usr/bin/env bash
# The Windows window program under Wine, in a real X server (Xvfb) and a fresh Wine prefix,
# driven by synthetic input (xdotool clicks and keys) and read back from outside by
# read_window.exe (texts, list lines, places and styles of the controls, through the window
# manager's messages; never through a file the program writes):
#   1. started with a damaged recording named on the command line (a name with accents): the
#      window's place and size, layout, tab order, focus and icon, the path in its box, the
#      labels at "00000", nothing run and the file untouched;
#   2. "List Header" and "List WaveFormat" clicked: the lines of the damaged file;
#   3. "Corriger un fichier" clicked: the seven values, and the file's bytes repaired;
#   4. a dropped folder refused, a dropped file chosen; a file without a data chunk chosen
#      through the open-file dialog (typed, Enter): the "Erreur" box of the repair; clicks that
#      reach the buttons meanwhile run after the box, in the order clicked, and a drop meanwhile
#      is refused; the dialog cancelled keeps the file; a close asked for under the repair's box
#      waits for the repair to end, and then the window closes and the program ends;
#   5. started again without a file: Enter presses "Corriger un fichier", which says in the
#      default error box that no file is chosen; a missing file typed into the dialog is taken,
#      and its repair ends in that box with "File not found.";
#   6. a sox recording whose first 44 bytes were zeroed: after the "Erreur" box, the offer to
#      rebuild its header (its words, icon and two buttons); the offer, then the reference
#      dialog cancelled write nothing; a reference typed into the dialog gives a file that
#      wavheader.exe checks, and the labels and lines that the correction and both listings
#      show of it in the program started afresh;
#   7. on an 800 x 600 screen: moved just enough to lie whole on it;
#   8. at 144 dpi: every control scaled by 1.5, the window larger than the screen at its corner.
# Usage: e2e_wine.sh PROGRAM READ_WINDOW ARTEFACT_FOLDER WAVHEADER
# Screenshots of failures and the programs' output stay in ARTEFACT_FOLDER. Exits 77 (skipped)
# when a tool is missing.
set -euo pipefail

program=$1
reader=$2
artefacts=$3
wavheader=$4

for tool in Xvfb xdotool wine wineserver python3 cmp od import convert sox dd; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
for file in "$program" "$reader" "$wavheader"; do
  [ -f "$file" ] || { echo "FAIL: no program at $file" >&2; exit 1; }
done

mkdir -p "$artefacts"
rm -f "$artefacts"/*.png "$artefacts"/*.log "$artefacts"/*.txt
work=$(mktemp -d "${TMPDIR:-/tmp}/wavheader-winapp-XXXXXX")
# A prefix of our own, made afresh; no prompts for the .NET and HTML engines nobody uses here.
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine reads the command line's names in the locale's character set: UTF-8, whatever the
# caller's, so that the accented name reaches the program whole.
export LC_ALL=C.UTF-8
xvfb_pid=""
app_pid=""

stop() {  # stop PID: ends one process we started, and reaps it
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
stop_wine() {  # the Wine processes of our own prefix, and its server
  [ -z "$app_pid" ] || stop "$app_pid"
  app_pid=""
  if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; fi
}
cleanup() {
  stop_wine
  [ -z "$xvfb_pid" ] || stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -n "$xvfb_pid" ]; then
    import -display "$DISPLAY" -window root "$artefacts/failure.png" 2>/dev/null || true
    echo "screen at the failure: $artefacts/failure.png" >&2
  fi
  [ ! -s "$work/state.txt" ] || { echo "the window's last state:" >&2; cat "$work/state.txt" >&2; }
  [ ! -s "$work/boxes.txt" ] || { echo "its boxes:" >&2; cat "$work/boxes.txt" >&2; }
  exit 1
}

# wait_for SECONDS WHAT COMMAND...: runs COMMAND every 100 ms until it succeeds.
wait_for() {
  local deadline=$(($(date +%s%N) + $1 * 1000000000)) what=$2
  shift 2
  until "$@"; do
    (($(date +%s%N) < deadline)) || fail "timed out waiting for $what"
    sleep 0.1
  done
}

# start_xvfb SCREEN: an X server on a display number it picks itself; stops the one before.
start_xvfb() {
  [ -z "$xvfb_pid" ] || stop "$xvfb_pid"
  rm -f "$work/display"
  # -noreset: a probe that leaves before the program has connected must not reset the server.
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/display" \
    2>>"$artefacts/xvfb.log" &
  xvfb_pid=$!
  wait_for 10 "Xvfb to start" test -s "$work/display"
  export DISPLAY=":$(head -n1 "$work/display")"
}

# The reader's views: the main window (state.txt) and the program's other windows (boxes.txt).
read_state() { wine "$reader" >"$work/state.txt" 2>>"$artefacts/read_window.log"; }
read_boxes() { wine "$reader" boxes >"$work/boxes.txt" 2>>"$artefacts/read_window.log"; }
state_has() { read_state && grep -Fxq -- "$1" "$work/state.txt"; }
field() {  # field NAME N: the Nth |-separated field of the state line NAME
  awk -F'|' -v name="$1" -v n="$2" '$1 == name { print $n; exit }' "$work/state.txt"
}
no_box() { read_boxes && [ ! -s "$work/boxes.txt" ]; }
box_titled() { read_boxes && grep -q "^box|#32770|$1|owner=main$" "$work/boxes.txt"; }
box_focus_on() { read_boxes && grep -Fxq "  focus|$1" "$work/boxes.txt"; }  # a control's id

labels_fit() {  # each label at least 5 pixels per character of its text: as wide as its text
  awk -F'|' '$1 ~ /^Label/ { split($3, box, ","); if (box[3] < 5 * length($5)) { print $1; exit 1 } }' \
    "$work/state.txt" >"$work/narrow.txt" || fail "the label $(cat "$work/narrow.txt") is narrower than its text"
}

windows_path() { local path=${1//\//\\}; echo "Z:$path"; }

start_program() {  # start_program [FILE]: the program, until its window shows
  wine "$program" "$@" >>"$artefacts/program.log" 2>&1 &
  app_pid=$!
  wait_for 60 "the window \"Création header wave\"" read_state
  # The X window too, by its title: what the user sees.
  wait_for 10 "the X window titled \"Création header wave\"" \
    bash -c 'xdotool search --onlyvisible --name "header wave\$" | grep -q .'
}

click() {  # click NAME: a left click in the middle of the control
  read_state || fail "no window to click in"
  local client box
  IFS=, read -r -a client <<<"$(field client 2)"
  IFS=, read -r -a box <<<"$(field "$1" 3)"
  ((${#box[@]} == 4)) || fail "no control $1"
  xdotool mousemove $((client[0] + box[0] + box[2] / 2)) $((client[1] + box[1] + box[3] / 2)) click 1
}

# expect_state WHAT < EXPECTED: the main window's state, with the client area's screen place
# left out and each label's width (its text's, in whatever font Wine picks) as W.
expect_state() {
  read_state || fail "no window for $1"
  grep -v '^client|' "$work/state.txt" |
    sed -E 's/^(Label[A-Za-z0-9]*\|Static\|[0-9]+,[0-9]+),[0-9]+,/\1,W,/' >"$work/actual.txt"
  cat >"$work/expected.txt"
  diff -u "$work/expected.txt" "$work/actual.txt" >&2 || fail "$1: the window differs (- expected, + shown)"
}

# expect_box TITLE TEXT: the one box open, owned by the window, with the error icon, one "OK"
# and the text; the window disabled beneath it.
expect_box() {
  wait_for 10 "the box \"$1\"" box_titled "$1"
  grep -Fxq "  Static|65535|$2" "$work/boxes.txt" || fail "the box \"$1\" does not say: $2"
  [ "$(grep -c '^  Button|' "$work/boxes.txt")" = 1 ] && grep -Fxq '  Button|1|OK' "$work/boxes.txt" ||
    fail "the box \"$1\" has other buttons than one OK"
  [ "$(grep -c '^box|' "$work/boxes.txt")" = 1 ] || fail "more than one box open"
  local icon
  icon=$(sed -n 's/^  Static|[0-9-]*|icon@//p' "$work/boxes.txt" | head -n1)
  [ -n "$icon" ] || fail "the box \"$1\" has no icon"
  IFS=, read -r -a at <<<"$icon"
  import -display "$DISPLAY" -window root "$work/screen.png"
  # The error icon is the red one: far more red than green in its square.
  local redness
  redness=$(convert "$work/screen.png" -crop "${at[2]}x${at[3]}+${at[0]}+${at[1]}" +repage \
    -format '%[fx:int(100*(mean.r-mean.g))]' info:)
  ((redness >= 15)) || fail "the box \"$1\" shows no error icon (red over green: $redness%)"
  read_state && grep -Fxq 'enabled|no' "$work/state.txt" || fail "the window takes input under the box"
}

press_ok() {  # Enter presses the box's OK, once the box has the focus on it
  wait_for 10 "the box's OK to have the focus" box_focus_on 1
  xdotool key Return
}
close_box() {
  press_ok
  wait_for 10 "the box to close" no_box
  wait_for 5 "the window to take input again" state_has 'enabled|yes'
}

# choose_in_dialog PATH: "Sélectionner", the path typed into the open-file dialog, Enter.
open_dialog() {
  click ButtonSelect
  wait_for 20 "the open-file dialog" box_titled 'Open'
  grep -Fxq '  ComboBox|1136|Fichiers dictée' "$work/boxes.txt" ||
    fail "the dialog does not offer \"Fichiers dictée\""
}
choose_in_dialog() {
  open_dialog
  # Typed once the name box has the focus, and accepted once it holds the whole path.
  wait_for 10 "the dialog's name box to have the focus" box_focus_on 1148
  xdotool type --delay 10 -- "$(windows_path "$1")"
  wait_for 10 "the typed path in the dialog" box_has_line "  Edit|1148|$(windows_path "$1")"
  xdotool key Return
  wait_for 10 "the dialog to close" no_box
  wait_for 5 "the chosen path in the box" field_is EditFichier 5 "$(windows_path "$1")"
}
box_has_line() { read_boxes && grep -Fxq -- "$1" "$work/boxes.txt"; }
field_is() { read_state && [ "$(field "$1" "$2")" = "$3" ]; }

# fixture NAME KIND: a 1,000-byte recording (44-byte header, 956 bytes of audio) with both size
# fields zeroed, as a recorder cut off before it patched them leaves it ("cut"), the same
# repaired ("whole"), or a header whose data chunk never came ("nodata").
fixture() {
  python3 - "$work/$1" "$2" <<'EOF'
import struct, sys
path, kind = sys.argv[1], sys.argv[2]
fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, 8000, 16000, 2, 16)
if kind == "nodata":
    body = b"WAVE" + fmt + b"LIST" + struct.pack("<I", 4) + b"INFO"
    riff = 0
else:
    audio = bytes((i * 37 + 11) % 256 for i in range(956))
    size = 956 if kind == "whole" else 0
    body = b"WAVE" + fmt + b"data" + struct.pack("<I", size) + audio
    riff = len(body) if kind == "whole" else 0
open(path, "wb").write(b"RIFF" + struct.pack("<I", riff) + body)
EOF
}

# --- 1. started with a damaged recording -----------------------------------------------------
fixture "dictée cassée.wav" cut
cp "$work/dictée cassée.wav" "$work/original.wav"
fixture "attendu.wav" whole
fixture "sans data.wav" nodata
damaged=$(windows_path "$work/dictée cassée.wav")

start_xvfb 1024x768
start_program "$damaged"
expect_state "at start" <<EOF
title|Création header wave
window|257,160,585,478
enabled|yes
icon|big small
focus|ButtonCorrect
tab|EditFichier Button5 ListBox1 ButtonCorrect ButtonSelect ListBox2 ButtonFormat
EditFichier|Edit|8,40,553,21|tabstop readonly|$damaged
Button5|Button|8,184,75,25|tabstop|List Header
ListBox1|ListBox|88,184,473,97|tabstop item-height=13|
ButtonCorrect|Button|376,8,185,25|tabstop default|Corriger un fichier
ButtonSelect|Button|8,8,75,25|tabstop|Sélectionner
ListBox2|ListBox|88,288,473,97|tabstop item-height=13|
ButtonFormat|Button|8,288,75,49|tabstop multiline|List WaveFormat
Label2|Static|136,64,W,13||FileSize
Label5|Static|216,64,W,13||RIFF Size
Label1|Static|296,64,W,13||RIFF Hexa
LabelSize|Static|136,83,W,13||00000
LabelRIFF|Static|216,83,W,13||00000
LabelRIFFH|Static|296,83,W,13||00000
Label4|Static|136,112,W,13||Offset DATA
Label6|Static|216,112,W,13||DATA Size
Label7|Static|296,112,W,13||DATA Size
Label8|Static|408,112,W,13||INFO CHUNK Size
LabelOffsetDATA|Static|136,131,W,13||00000
LabelDATA|Static|216,131,W,13||00000
LabelDATAH|Static|296,131,W,13||00000
LabelInfoChunk|Static|408,131,W,13||00000
EOF
labels_fit
cmp -s "$work/original.wav" "$work/dictée cassée.wav" || fail "the file changed before any command"

# --- 2. the listings of the damaged file -----------------------------------------------------
click Button5
wait_for 10 "the header lines" state_has 'ListBox1.4|info : Offset: 0 - Size 0'
click ButtonFormat
wait_for 10 "the wave format lines" state_has 'ListBox2.5|fmt : FormatTag: 1'
grep '^ListBox[12]\.' "$work/state.txt" >"$work/lines.txt"
diff -u - "$work/lines.txt" >&2 <<'EOF' || fail "the listings differ (- expected, + shown)"
ListBox1.0|RIFF: Offset: 8 - Size 0
ListBox1.1|WAVE: Offset: 8 - Size 0
ListBox1.2|fmt : Offset: 20 - Size 16
ListBox1.3|data : Offset: 44 - Size 0
ListBox1.4|info : Offset: 0 - Size 0
ListBox2.0|fmt : Offset: 20 - Size 16
ListBox2.1|fmt : AvgBytesPerSec: 16000
ListBox2.2|fmt : BlockAlign: 2
ListBox2.3|fmt : Channels: 1
ListBox2.4|fmt : SamplesPerSec: 8000
ListBox2.5|fmt : FormatTag: 1
EOF
no_box || fail "a box opened during the listings"
cmp -s "$work/original.wav" "$work/dictée cassée.wav" || fail "a listing changed the file"

# --- 3. the repair ---------------------------------------------------------------------------
click ButtonCorrect
wait_for 10 "the repair's values" field_is LabelDATA 5 956
for pair in LabelSize:1000 LabelRIFF:992 LabelRIFFH:E0030000 LabelOffsetDATA:44 LabelDATA:956 \
            LabelDATAH:BC030000 LabelInfoChunk:0; do
  [ "$(field "${pair%%:*}" 5)" = "${pair#*:}" ] ||
    fail "${pair%%:*} shows '$(field "${pair%%:*}" 5)', not '${pair#*:}'"
done
labels_fit
no_box || fail "a box opened during the repair"
# Both size fields, 8 bytes in all, and nothing else: the file is the whole recording.
cmp "$work/attendu.wav" "$work/dictée cassée.wav" >&2 || fail "the repaired file differs"
riff=$(od -An -tu4 -j4 -N4 "$work/dictée cassée.wav" | tr -d ' ')
data=$(od -An -tu4 -j40 -N4 "$work/dictée cassée.wav" | tr -d ' ')
[ "$riff" = 992 ] && [ "$data" = 956 ] || fail "RIFF size $riff, data size $data after the repair"

# --- 4. drops; the "Erreur" box, clicks and a drop held back under it; the dialog cancelled --
# A dropped folder is refused; a dropped file is chosen, as with the dialog.
wine "$reader" drop "$(windows_path "$work")"
sleep 0.5
field_is EditFichier 5 "$damaged" || fail "a dropped folder was taken"
wine "$reader" drop "$(windows_path "$work/attendu.wav")"
wait_for 5 "the dropped file in the box" field_is EditFichier 5 "$(windows_path "$work/attendu.wav")"
choose_in_dialog "$work/sans data.wav"
click ButtonCorrect
expect_box Erreur "Aucun chunk data trouvé : seule la taille RIFF a été corrigée."
# Clicks that reach the buttons while the repair's box waits: "List Header", then
# "Sélectionner". Neither may run before the repair has ended; a drop meanwhile is refused.
wine "$reader" click Button5
wine "$reader" click ButtonSelect
wine "$reader" drop "$(windows_path "$work/attendu.wav")"
sleep 0.5
read_state
grep -Fxq 'ListBox1.0|RIFF: Offset: 8 - Size 0' "$work/state.txt" ||
  fail "a click ran under the repair's box"
close_box_then_dialog() { press_ok; wait_for 20 "the open-file dialog" box_titled 'Open'; }
close_box_then_dialog
field_is EditFichier 5 "$(windows_path "$work/sans data.wav")" || fail "a drop was taken under the box"
# In the order clicked: the listing ran before the dialog opened, on the repaired RIFF size.
read_state
grep -Fxq 'ListBox1.0|RIFF: Offset: 8 - Size 40' "$work/state.txt" &&
  grep -Fxq 'ListBox1.3|data : Offset: 0 - Size 0' "$work/state.txt" ||
  fail "\"List Header\" did not run before \"Sélectionner\", after the repair"
wait_for 10 "the dialog's name box to have the focus" box_focus_on 1148
xdotool key Escape
wait_for 10 "the cancelled dialog to close" no_box
field_is EditFichier 5 "$(windows_path "$work/sans data.wav")" || fail "cancelling changed the file"
riff=$(od -An -tu4 -j4 -N4 "$work/sans data.wav" | tr -d ' ')
[ "$riff" = 40 ] || fail "RIFF size $riff of the file without data, not 40"
# Closed (as by the title bar's button) while the repair's box waits, with a click held back:
# the window stays until the repair has ended, then closes, and the program ends.
click ButtonCorrect
expect_box Erreur "Aucun chunk data trouvé : seule la taille RIFF a été corrigée."
wine "$reader" click ButtonFormat
wine "$reader" close
sleep 0.5
box_titled Erreur || fail "the repair's box went with the close"
state_has 'title|Création header wave' || fail "the window closed under the repair's box"
press_ok
program_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 10 "the window to close once the repair has ended" program_ended
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" = 0 ] || fail "the closed program ended with status $status"

# --- 5. no file, then a missing one: the default error box -----------------------------------
stop "$app_pid"
start_program
state_has 'EditFichier|Edit|8,40,553,21|tabstop readonly|' || fail "the path box is not empty at start"
state_has 'focus|ButtonCorrect' || fail "\"Corriger un fichier\" has not the focus at start"
xdotool key Return
expect_box "Création header wave" \
  "Aucun fichier choisi : choisissez un fichier avec « Sélectionner »."
close_box
choose_in_dialog "$work/absent.wav"
click ButtonCorrect
expect_box "Création header wave" "File not found."
close_box
[ ! -e "$work/absent.wav" ] || fail "the repair made the missing file"
# The listings of a file they cannot open: their lines of zeros, no box.
click Button5
wait_for 10 "the header lines of no file" state_has 'ListBox1.4|info : Offset: 0 - Size 0'
state_has 'ListBox1.0|RIFF: Offset: 0 - Size 0' || fail "the listing of a missing file is not zeros"
no_box || fail "a box opened for the listing of a missing file"

# --- 6. a header that is gone: the offer to rebuild it ---------------------------------------
sox -n -r 16000 -c 1 -b 16 "$work/reference.wav" synth 3 sine 440 sine 660
sox -n -r 16000 -c 1 -b 16 "$work/take.wav" synth 3 sine 300 sine 500
dd if=/dev/zero of="$work/take.wav" bs=44 count=1 conv=notrunc status=none
cp "$work/take.wav" "$work/zeroed.wav"
take=$(windows_path "$work/take.wav")
choose_in_dialog "$work/take.wav"
click ButtonFormat  # the lines of zeros in both lists, which a rebuild that left them would leave
wait_for 10 "the wave format lines of the zeroed file" state_has 'ListBox2.5|fmt : FormatTag: 0'

# After the refusal's box, the offer: the window's title, the question, an icon, the two buttons
# with the first focused, the window disabled beneath.
offer_after_refusal() {
  click ButtonCorrect
  expect_box Erreur "Fichier non-RIFF. Processus annulé."
  press_ok
  wait_for 20 "the offer to rebuild" box_titled "Création header wave"
  grep -Fxq "  Static|0|Reconstruire l'en-tête d'après un enregistrement du même appareil ?" \
    "$work/boxes.txt" || fail "the offer does not ask to rebuild the header"
  [ "$(grep '^  Button|' "$work/boxes.txt")" = "  Button|100|Choisir l'enregistrement…
  Button|2|Annuler" ] || fail "the offer's buttons are not \"Choisir l'enregistrement…\" and \"Annuler\""
  grep -q '^  Static|[0-9-]*|icon@' "$work/boxes.txt" || fail "the offer shows no icon"
  read_state && grep -Fxq 'enabled|no' "$work/state.txt" || fail "the window takes input under the offer"
  wait_for 10 "\"Choisir l'enregistrement…\" to have the focus" box_focus_on 100
}
nothing_written() {
  wait_for 10 "the boxes to close after $1" no_box
  cmp -s "$work/zeroed.wav" "$work/take.wav" || fail "the file changed after $1"
  [ ! -e "$work/take.wav.rebuild-undo" ] && [ ! -e "$work/take.rebuilt.wav" ] ||
    fail "a file was written after $1"
}
offer_after_refusal
xdotool key Escape
nothing_written "the offer was cancelled"
reference_dialog() {
  xdotool key Return
  wait_for 20 "the reference dialog" box_titled "Enregistrement du même appareil"
  grep -Fxq '  ComboBox|1136|Fichiers dictée' "$work/boxes.txt" ||
    fail "the reference dialog does not offer \"Fichiers dictée\""
  wait_for 10 "the dialog's name box to have the focus" box_focus_on 1148
}
offer_after_refusal
reference_dialog
xdotool key Escape
nothing_written "the reference dialog was cancelled"

offer_after_refusal
reference_dialog
xdotool type --delay 10 -- "$(windows_path "$work/reference.wav")"
wait_for 10 "the typed path in the dialog" box_has_line "  Edit|1148|$(windows_path "$work/reference.wav")"
xdotool key Return
wait_for 30 "the rebuild to end" no_box
wait_for 10 "the window to take input again" state_has 'enabled|yes'
wine "$wavheader" check "$take" >"$artefacts/check.log" 2>&1 ||
  fail "the rebuilt file is no sound wave file: $(cat "$artefacts/check.log")"
# The path, the labels' texts and the lines, as the window shows them.
values() { read_state && grep -E '^(EditFichier|Label[A-Za-z]*|ListBox[12]\.[0-9]+)\|' "$work/state.txt" |
  awk -F'|' '/^(Edit|Label)/ { print $1 "|" $5; next } { print }' >"$work/$1"; }
values rebuilt.txt
grep -Fxq 'LabelSize|00000' "$work/rebuilt.txt" && fail "the labels were not filled after the rebuild"
grep -Fxq 'ListBox2.5|fmt : FormatTag: 0' "$work/rebuilt.txt" && fail "the lists were not filled after the rebuild"
cp "$work/take.wav" "$work/rebuilt.wav"

# The same file in the program started afresh, corrected and listed: the same values and lines.
wine "$reader" close
wait_for 10 "the program to end" program_ended
wait "$app_pid" || true
app_pid=""
start_program "$take"
click ButtonCorrect
click Button5
click ButtonFormat
as_rebuilt() { values corrected.txt && cmp -s "$work/rebuilt.txt" "$work/corrected.txt"; }
deadline=$(($(date +%s) + 20))
until as_rebuilt; do
  (($(date +%s) < deadline)) && { sleep 0.1; continue; }
  diff -u "$work/rebuilt.txt" "$work/corrected.txt" >&2
  fail "the window after the rebuild differs from the correction's (- rebuild, + correction)"
done
no_box || fail "a box opened for the correction of the rebuilt file"
cmp -s "$work/rebuilt.wav" "$work/take.wav" || fail "the rebuilt file needed a repair"

# --- 7. a screen too small for the designed place --------------------------------------------
stop_wine
start_xvfb 800x600
start_program
state_has 'window|215,122,585,478' || fail "on 800 x 600 the window is at $(field window 2)"

# --- 8. 144 dpi (scaling 150 %) on the same screen ------------------------------------------
# Every place and size half as large again; the window, now larger than the screen, from its
# top left corner.
stop_wine
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f \
  >>"$artefacts/program.log" 2>&1
stop_wine
start_program
state_has 'window|0,0,878,717' || fail "at 144 dpi the window is at $(field window 2)"
state_has 'ButtonCorrect|Button|564,12,278,38|tabstop default|Corriger un fichier' &&
  state_has 'ListBox2|ListBox|132,432,710,146|tabstop item-height=20|' ||
  fail "at 144 dpi the controls are not scaled by 1.5"
labels_fit

stop_wine
echo "PASS"
