# shellcheck shell=bash
# Helpers for the round-trip scripts that run real tools; sourced by real_tools_test.sh,
# rf64_tools_test.sh and odd_sizes_test.sh. data_field runs "$wavheader", set by the script.
# shellcheck disable=SC2154

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() {  # WHAT GOT WANTED
  [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"
}

le32() {  # the 4 bytes of a little-endian 32-bit value, for printf %b
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) \
    $((($1 >> 16) & 255)) $((($1 >> 24) & 255))
}
put_le32() {  # FILE OFFSET VALUE
  printf '%b' "$(le32 "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
get_le32() {  # FILE OFFSET: the little-endian 32-bit value there
  od -An -tu4 --endian=little -j "$2" -N 4 "$1" | tr -d ' '
}
size_of() { stat -c %s "$1"; }
data_field() {  # where the data size field lies: 4 bytes before the data
  local offset
  offset=$("$wavheader" header "$1" | sed -n 's/^data : Offset: \([0-9]*\) .*/\1/p')
  echo $((offset - 4))
}

# What the readers make of a file.
frames() { sndfile-info "$1" | sed -n 's/^Frames *: //p'; }
samples() { ffprobe -v error -show_entries stream=duration_ts -of default=nw=1:nk=1 "$1"; }
title() { ffprobe -v error -show_entries format_tags=title -of default=nw=1:nk=1 "$1"; }
