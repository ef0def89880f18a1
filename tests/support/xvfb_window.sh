# Helpers for driving the real window program in a real X server (Xvfb) with synthetic input
# (xdotool), sourced by the end-to-end tests. They set and use: artefacts (the folder for
# screenshots and logs), work (a scratch folder, removed at the end; a test may make its own
# first), window (the main window's id) and app_pid (the program's).
# shellcheck shell=bash

xvfb_pid=""
app_pid=""
window=""
work=""

require_tools() {  # require_tools TOOL...: exits 77 (skipped) when one is missing
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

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
  [ -z "$work" ] || rm -rf "$work"
}

fail() {
  echo "FAIL: $*" >&2
  if [ -n "$window" ]; then
    import -display "$DISPLAY" -window root "$artefacts/failure.png" 2>/dev/null || true
    echo "screen at the failure: $artefacts/failure.png" >&2
  fi
  [ -z "$app_pid" ] || echo "program output: $artefacts/program.log" >&2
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

# start_xvfb ARTEFACTS [SCREEN]: the scratch folder, and the X server on a display number it
# picks itself, with a screen of SCREEN pixels (WIDTHxHEIGHT, 1024x768 unless told); the program
# started next runs on it with Qt's X11 platform.
start_xvfb() {
  artefacts=$1
  local screen=${2:-1024x768}
  mkdir -p "$artefacts"
  rm -f "$artefacts"/*.png "$artefacts"/*.log
  [ -n "$work" ] || work=$(mktemp -d "${TMPDIR:-/tmp}/wavheader-e2e-XXXXXX")
  trap cleanup EXIT
  # -noreset: by default the server resets whenever its last client leaves, and refuses
  # connections meanwhile; a probe (xdotool) that leaves before the program has connected would
  # then keep the program from starting.
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" \
    2>"$artefacts/xvfb.log" &
  xvfb_pid=$!
  wait_for 10 "Xvfb to start" test -s "$work/display"
  export DISPLAY=":$(head -n1 "$work/display")"
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config"
}

find_window() {
  window=$(xdotool search --onlyvisible --pid "$app_pid" --name 'header wave$' 2>/dev/null | head -n1)
  [ -n "$window" ]
}

# start_window PROGRAM [ARG...]: starts the program and waits for "Création header wave".
start_window() {
  "$@" >"$artefacts/program.log" 2>&1 &
  app_pid=$!
  wait_for 15 "the window \"Création header wave\"" find_window
  local title
  title=$(xdotool getwindowname "$window")
  [ "$title" = "Création header wave" ] || fail "window title is '$title'"
}

click() {  # click X Y: a left click at window coordinates
  xdotool mousemove --window "$window" "$1" "$2" click 1
}
visible_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true; }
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

# damage ORIGINAL DAMAGED: a copy of a wave file with both size fields zeroed, as a recorder
# cut off before it patched them leaves it.
damage() {
  cp "$1" "$2"
  zero32 "$2" 4
  zero32 "$2" $(($(data_offset "$1") - 4))
  cmp -s "$1" "$2" && fail "the damage changed nothing"
  return 0
}

# check_repaired ORIGINAL REPAIRED: both size fields right, every other byte and the length as
# they were.
check_repaired() {
  local original=$1 repaired=$2 offset length riff data
  cmp -s "$original" "$repaired" || fail "$repaired differs from $original"
  offset=$(data_offset "$original")
  length=$(stat -c %s "$original")
  riff=$(le32 "$repaired" 4)
  data=$(le32 "$repaired" $((offset - 4)))
  [ "$(stat -c %s "$repaired")" = "$length" ] || fail "the file's length changed"
  [ "$riff" = $((length - 8)) ] || fail "RIFF size $riff, expected $((length - 8))"
  [ "$data" = $((length - offset)) ] || fail "data size $data, expected $((length - offset))"
  echo "repaired: RIFF size $riff, data size $data at $((offset - 4)), length $length, other bytes unchanged"
}
