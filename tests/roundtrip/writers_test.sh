#!/usr/bin/env bash
# Recordings as sox, ffmpeg (broadcast info and an INFO list in front of the audio) and Python's
# wave write them, with what ends up behind them afterwards: zero bytes (a disk's clusters, a
# recorder that made its file large beforehand), an ID3v1 tag (a tagger), markers and their
# labels (an editor) followed by zero bytes. Through `wavheader check` and `wavheader fix`:
#   - as written, and with those bytes behind, check says "ok" and fix writes nothing: every byte
#     and the modification time stay;
#   - damaged (RIFF size 0, data size 0, both 0, both 0xFFFFFFFF as a writer into a pipe leaves
#     them), one fix writes the two size fields only, the file the rules promise, and a second fix
#     writes nothing; the markers and the tag never become audio;
#   - ffprobe, sndfile-info, soxi and Python's wave then count the frames the writer wrote, and
#     ffprobe and sndfile-info read its title and broadcast description;
#   - a cut-off recording of silence (both sizes 0, nothing but zero bytes behind the header)
#     needs repair, and gets its silence back as audio.
#
#   writers_test.sh WAVHEADER WORKDIR
# Exit 77 (skipped) when a tool is missing; scripts/install-deps.sh test installs them.
set -uo pipefail
wavheader=$(realpath -e "$1") || { echo "FAIL: no program at $1"; exit 1; }
work=$2
[ -x "$wavheader" ] || { echo "FAIL: no program at $wavheader"; exit 1; }
# shellcheck source=tests/roundtrip/tool_helpers.sh
source "$(dirname "$0")/tool_helpers.sh"
for tool in ffmpeg ffprobe sox soxi sndfile-info cmp od touch; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
# The system's own Python: its wave module is the one a Debian user reads files with.
python=/usr/bin/python3
"$python" -c 'import wave' 2>/dev/null || { echo "skipped: $python with wave not installed"; exit 77; }
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

# ---- The recordings ----------------------------------------------------------------------
readonly frames_written=8000 title_text="Dictée du 3 mai" description_text="Salle 2, Bob"
sox -V1 -r 8000 -n -c 1 -b 16 sox.wav synth ${frames_written}s sine 300
ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=f=440:r=8000" \
  -af "atrim=end_sample=$frames_written" -write_bext 1 -rf64 never -metadata title="$title_text" \
  -metadata comment="Réunion" -metadata description="$description_text" ffmpeg.wav
"$python" - <<EOF
import math, struct, wave
with wave.open("python.wav", "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(8000)
    w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i / 7)))
                           for i in range($frames_written)))
EOF
writers=(sox ffmpeg python)
declare -A tagged=([ffmpeg]=1)  # the writers that keep a title and a broadcast description

zeros() { head -c "$1" /dev/zero; }
# Two markers and their labels, as an editor appends them behind the audio (it then counts them
# in the RIFF size).
markers() {
  printf 'cue %b%b' "$(le32 52)" "$(le32 2)"
  local id
  for id in 1 2; do
    printf '%b%bdata%b%b%b' "$(le32 $id)" "$(le32 $((id * 2000)))" "$(le32 0)" "$(le32 0)" \
      "$(le32 $((id * 2000)))"
  done
  printf 'LIST%badtllabl%b%bIntro\0labl%b%bQuestions\0' "$(le32 44)" "$(le32 10)" "$(le32 1)" \
    "$(le32 14)" "$(le32 2)"
}
markers >markers.bin
# An ID3v1 tag: "TAG", then title, artist, album (30 bytes each), year (4), comment (30), genre.
id3v1() {  # TEXT LENGTH: a field, zero-padded
  printf '%s' "$1" && zeros $(($2 - ${#1}))
}
{ printf TAG; id3v1 "Dictee du 3 mai" 30; id3v1 Bob 30; id3v1 Archive 30; id3v1 2024 4
  id3v1 "Salle 2" 30; printf '\x65'; } >tag.bin
expect "ID3v1 tag length" "$(size_of tag.bin)" 128
expect "markers length" "$(size_of markers.bin)" 112

# WRITER-VARIANT.wav, and what its data size holds once a lost size is found again, in bytes
# beyond the audio the writer wrote.
readonly zero_tail=$((128 * 1024))
declare -A audio_gained=()
variants=()
for writer in "${writers[@]}"; do
  cp "$writer.wav" "$writer-zeros.wav" && zeros $zero_tail >>"$writer-zeros.wav"
  # Zero bytes right behind the audio, with no chunk in front of them: once a size is lost,
  # nothing tells them from silence that the writer recorded. Not even where the data size
  # survived the RIFF size: with more than 64 KiB of zero bytes behind it, it may be one patched
  # before that silence was recorded.
  audio_gained[$writer-zeros]=$zero_tail
  cp "$writer.wav" "$writer-tag.wav" && cat tag.bin >>"$writer-tag.wav"
  for tail in 65537 204800; do  # past the 64 KiB of padding a data size alone may have behind
    marked=$writer-markers-$tail.wav
    cp "$writer.wav" "$marked" && cat markers.bin >>"$marked"
    put_le32 "$marked" 4 $(($(size_of "$marked") - 8))
    zeros $tail >>"$marked"
  done
  variants+=("$writer-zeros" "$writer-tag" "$writer-markers-65537" "$writer-markers-204800")
done

# ---- What the readers make of a file -------------------------------------------------------
py_frames() { "$python" -c 'import sys, wave; print(wave.open(sys.argv[1]).getnframes())' "$1"; }
readers_read() {  # WHAT FILE WRITER FRAMES [MARKERS]
  local info probe
  info=$(sndfile-info "$2")
  probe=$(ffprobe -v error -show_entries stream=duration_ts:format_tags=title \
    -of default=nw=1:nk=1 "$2")
  expect "$1: sndfile-info frames" "$(sed -n 's/^Frames *: //p' <<<"$info")" "$4"
  expect "$1: ffprobe samples" "$(head -n 1 <<<"$probe")" "$4"
  expect "$1: soxi samples" "$(soxi -s "$2")" "$4"
  expect "$1: python wave frames" "$(py_frames "$2")" "$4"
  if [ -n "${tagged[$3]:-}" ]; then
    expect "$1: ffprobe title" "$(sed -n 2p <<<"$probe")" "$title_text"
    expect "$1: sndfile-info description" \
      "$(sndfile-info --broadcast "$2" | sed -n 's/^Description *: //p')" "$description_text"
  fi
  if [ -n "${5:-}" ]; then
    grep -q '^cue  : 52' <<<"$info" || fail "$1: sndfile-info finds no cue chunk"
    grep -q 'labl : 2 : Questions' <<<"$info" || fail "$1: sndfile-info finds no marker label"
  fi
}

# ---- Checks ---------------------------------------------------------------------------------
check_says() {  # WHAT FILE OUTPUT EXIT
  local out status
  out=$("$wavheader" check "$2")
  status=$?
  expect "$1: check" "$out" "$3"
  expect "$1: check exit" "$status" "$4"
}
readonly long_ago=1000000000  # a modification time that any write would move
# fix writes nothing into FILE: neither a byte nor its modification time changes.
fix_writes_nothing() {  # WHAT FILE
  cp "$2" before.wav
  touch -d @$long_ago "$2"
  "$wavheader" fix "$2" >/dev/null || fail "$1: fix failed"
  cmp -s before.wav "$2" || fail "$1: fix changed a byte"
  expect "$1: modification time" "$(stat -c %Y "$2")" $long_ago
}

damage() {  # NAME FILE DATA_FIELD
  case $1 in
    riff-0) put_le32 "$2" 4 0 ;;
    data-0) put_le32 "$2" "$3" 0 ;;
    both-0) put_le32 "$2" 4 0; put_le32 "$2" "$3" 0 ;;
    piped) put_le32 "$2" 4 4294967295; put_le32 "$2" "$3" 4294967295 ;;
  esac
}

# The writers' own files: the frames, title and description the readers see in the repairs.
for writer in "${writers[@]}"; do
  check_says "$writer.wav" "$writer.wav" "$writer.wav: ok" 0
  fix_writes_nothing "$writer.wav" "$writer.wav"
  readers_read "$writer.wav as written" "$writer.wav" "$writer" $frames_written
done

for variant in "${variants[@]}"; do
  file=$variant.wav writer=${variant%%-*}
  field=$(data_field "$file")
  written=$(get_le32 "$file" "$field")
  check_says "$variant" "$file" "$file: ok" 0
  fix_writes_nothing "$variant" "$file"

  # Every damage comes back to one file: the RIFF size counts all the file, the data size the
  # audio (and what may be silence).
  gained=${audio_gained[$variant]:-0}
  cp "$file" repaired.wav
  put_le32 repaired.wav 4 $(($(size_of "$file") - 8))
  put_le32 repaired.wav "$field" $((written + gained))
  for kind in riff-0 data-0 both-0 piped; do
    what="$variant/$kind"
    cp "$file" once.wav
    damage "$kind" once.wav "$field"
    "$wavheader" check once.wav >/dev/null
    expect "$what: check exit" "$?" 1
    "$wavheader" fix once.wav >/dev/null || { fail "$what: fix failed"; continue; }
    cmp -s once.wav repaired.wav ||
      fail "$what: RIFF size $(get_le32 once.wav 4), data size $(get_le32 once.wav "$field"),\
 expected $(get_le32 repaired.wav 4) and $(get_le32 repaired.wav "$field") (or another byte changed)"
  done
  # Each repair made this file: a second fix of it must find nothing to do.
  fix_writes_nothing "$variant: second fix" repaired.wav
  markers_behind=
  [[ $variant == *markers* ]] && markers_behind=1
  readers_read "$variant repaired" repaired.wav "$writer" \
    $((frames_written + gained / 2)) "$markers_behind"
done

# ---- A cut-off recording of silence ----------------------------------------------------------
# 478 frames of 16-bit silence: the 956 zero bytes behind a data size of 0 are the recording.
# Without -D sox dithers them into noise of a bit or two, which any rule counts as audio.
sox -V1 -D -r 8000 -n -b 16 -c 1 silence.wav trim 0 478s
tail -c 956 silence.wav | cmp -s -n 956 - /dev/zero || fail "sox wrote no silence"
check_says "silence as written" silence.wav "silence.wav: ok" 0
put_le32 silence.wav 4 0 && put_le32 silence.wav 40 0
check_says "silence cut off" silence.wav "silence.wav: RIFF size 0 -> 992, data size 0 -> 956" 1
"$wavheader" fix silence.wav >/dev/null || fail "silence cut off: fix failed"
expect "silence cut off: data size" "$(get_le32 silence.wav 40)" 956
fix_writes_nothing "silence cut off: second fix" silence.wav
readers_read "silence repaired" silence.wav sox 478

((failures == 0)) && echo "the writers' files kept, and repaired to what the writers wrote"
exit $((failures > 0))
