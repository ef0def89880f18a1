# shellcheck shell=bash
# Helpers for the round-trip scripts that run real tools; sourced by real_tools_test.sh,
# rf64_tools_test.sh, odd_sizes_test.sh and writers_test.sh. data_field runs "$wavheader", set
# by the script.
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
  local value
  value=$(od -An -tu4 --endian=little -j "$2" -N 4 "$1")
  echo "${value//[[:space:]]/}"
}
size_of() { stat -c %s "$1"; }
data_field() {  # where the data size field lies: 4 bytes before the data
  local offset
  offset=$("$wavheader" header "$1" | sed -n 's/^data : Offset: \([0-9]*\) .*/\1/p')
  echo $((offset - 4))
}

# Nothing but the RIFF size and the data size field differs, and the length is the same: one
# cmp lists the bytes that differ (from 1, with their values), and says where one file ends
# before the other.
only_fields_changed() {  # WHAT BEFORE AFTER DATA_FIELD
  local at old new
  while read -r at old new; do
    if ! [[ $at =~ ^[0-9]+$ ]]; then
      fail "$1: the length changed ($at $old $new)"
    elif ! (((at > 4 && at <= 8) || (at > $4 && at <= $4 + 4))); then
      fail "$1: a byte other than the size fields changed (byte $((at - 1)))"
    else
      continue
    fi
    break
  done < <(cmp -l "$2" "$3" 2>&1)
}

# `wavheader fix` on every file of FOLDER in one run (a start of the program costs more than a
# repair); sets `failed` to its error lines, which name each file it could not fix
# ("wavheader: FOLDER/NAME.wav: ...").
fix_all() {  # WHAT FOLDER
  local status
  "$wavheader" fix "$2"/*.wav >/dev/null 2>fix-errors.txt
  status=$?
  failed=$(<fix-errors.txt)
  ((status == 0)) || [[ $failed == *"wavheader: $2/"* ]] || fail "$1: fix of $2/: exit $status ($failed)"
}
# The md5sum of each FILE in sum_of, by the name given: which files are alike, from one process.
declare -A sum_of=()
# The damaged copies fixed once in once/, those results fixed again in twice/, and every copy's
# checksum taken: failed_once and failed_twice hold each run's error lines.
fix_twice() {  # GOOD_FILE DAMAGED_FILE...
  local good=$1
  shift
  cp "$@" once/
  fix_all "$good" once
  failed_once=$failed
  cp once/*.wav twice/
  fix_all "$good" twice
  failed_twice=$failed
  sum_files "$good" once/*.wav twice/*.wav
}

sum_files() {  # FILE...
  local sum name
  sum_of=()
  while read -r sum name; do sum_of[$name]=$sum; done < <(md5sum "$@")
}

# What the readers make of a file.
frames() { sndfile-info "$1" | sed -n 's/^Frames *: //p'; }
samples() { ffprobe -v error -show_entries stream=duration_ts -of default=nw=1:nk=1 "$1"; }
title() { ffprobe -v error -show_entries format_tags=title -of default=nw=1:nk=1 "$1"; }

# The same, for scripts that read many repairs: those of one recording's damaged copies mostly
# give back the same bytes, which a reader reads the same way each time. Each reader runs once
# for each content. read_file FILE sets frames_read (sndfile-info), samples_read and title_read
# (ffprobe), soxi_read (soxi -s), info_read (all that sndfile-info lists) and read_sum (the key
# of the content, for a script's own tables): FILE's md5sum, which a script that has it already
# may give.
declare -A frames_of=() samples_of=() title_of=() soxi_of=() info_of=()
read_file() {  # FILE [MD5SUM]
  local sum=${2:-} line
  [ -n "$sum" ] || sum=$(md5sum <"$1") || return
  read_sum=${sum%% *}
  if [ -z "${info_of[$read_sum]+set}" ]; then
    info_of[$read_sum]=$(sndfile-info "$1")
    frames_of[$read_sum]="" samples_of[$read_sum]="" title_of[$read_sum]=""
    while IFS= read -r line; do
      [[ $line =~ ^Frames\ *:\ (.*) ]] && frames_of[$read_sum]+=${frames_of[$read_sum]:+$'\n'}${BASH_REMATCH[1]}
    done <<<"${info_of[$read_sum]}"
    while IFS= read -r line; do
      case $line in
        duration_ts=*) samples_of[$read_sum]+=${samples_of[$read_sum]:+$'\n'}${line#duration_ts=} ;;
        TAG:title=*) title_of[$read_sum]=${line#TAG:title=} ;;
      esac
    done < <(ffprobe -v error -show_entries stream=duration_ts:format_tags=title -of default=nw=1 "$1")
    soxi_of[$read_sum]=$(soxi -s "$1")
  fi
  frames_read=${frames_of[$read_sum]} samples_read=${samples_of[$read_sum]}
  title_read=${title_of[$read_sum]} soxi_read=${soxi_of[$read_sum]} info_read=${info_of[$read_sum]}
}
