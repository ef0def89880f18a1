#!/usr/bin/env bash
# Recordings whose data chunk has an odd size, as sox and ffmpeg write them: 8-bit unsigned and
# µ-law mono with an odd number of samples, 24-bit with three channels and an odd number of
# frames. Such a chunk is followed by a pad byte, which is layout, not audio: a data size that
# took it in would make every reader play one more sample, a click at the end.
# Each recording as written, with tags and markers behind the audio, and with zero bytes behind
# it (a writer padding the file to a block size, whose RIFF size may or may not count them):
#   - as written, check says "ok" and fix keeps every byte, also where the RIFF size leaves the
#     zero bytes out (they are padding behind a whole RIFF chunk);
#   - damaged (RIFF size or data size 0, 0xFFFFFFFF or stale, both 0), fix changes the two size
#     fields only and a second fix writes nothing new; a data size that survived is kept as it
#     is, one that was lost may take in the pad byte (and zero bytes, which cannot be told from
#     silence) but never the chunks behind the audio;
#   - ffprobe, sndfile-info, soxi and Python's wave then count the frames the undamaged file
#     holds, or the one more that a pad byte read as a sample makes; the tags stay readable.
#
#   odd_sizes_test.sh WAVHEADER WORKDIR
# Exit 77 (skipped) when a tool is missing; scripts/install-deps.sh test installs them.
set -uo pipefail
wavheader=$(realpath -e "$1") || { echo "FAIL: no program at $1"; exit 1; }
work=$2
[ -x "$wavheader" ] || { echo "FAIL: no program at $wavheader"; exit 1; }
# shellcheck source=tests/roundtrip/tool_helpers.sh
source "$(dirname "$0")/tool_helpers.sh"
for tool in ffmpeg ffprobe sox soxi sndfile-metadata-set sndfile-info cmp od; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
# The system's own Python: its wave module is the one a Debian user reads files with.
python=/usr/bin/python3
"$python" -c 'import wave' 2>/dev/null || { echo "skipped: $python with wave not installed"; exit 77; }
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

# Python's wave reads plain PCM only (format tag 1), not µ-law or the extensible format. One
# Python reads every file, by the name given on a line (its start costs more than the reading),
# and each content once.
coproc py_wave {
  "$python" -u -c '
import sys, wave
for name in sys.stdin:
    try:
        print(wave.open(name[:-1]).getnframes())
    except Exception as error:
        print(repr(error))' 2>/dev/null
}
declare -A py_frames_of=()
py_frames() {  # FILE, whose content read_file has just keyed: sets py_frames_read
  if [ -z "${py_frames_of[$read_sum]+set}" ]; then
    printf '%s\n' "$1" >&"${py_wave[1]}"
    IFS= read -r "py_frames_of[$read_sum]" <&"${py_wave[0]}"
  fi
  py_frames_read=${py_frames_of[$read_sum]}
}
format_values() {  # FILE: sets block_align and format_tag, as `wavheader format` lists them
  local line
  block_align="" format_tag=""
  while IFS= read -r line; do
    case $line in
      "fmt : BlockAlign: "*) block_align=${line#"fmt : BlockAlign: "} ;;
      "fmt : FormatTag: "*) format_tag=${line#"fmt : FormatTag: "} ;;
    esac
  done < <("$wavheader" format "$1")
}

# ---- The recordings ----------------------------------------------------------------------
readonly written_frames=8001  # odd: with one byte a frame, or nine, the data size is odd
sox=(sox -V1 -r 8000 -n)
"${sox[@]}" -c 1 -b 8 -e unsigned-integer sox-u8.wav synth ${written_frames}s sine 300
"${sox[@]}" -c 1 -b 8 -e mu-law sox-ulaw.wav synth ${written_frames}s sine 300
"${sox[@]}" -c 3 -b 24 sox-s24.wav synth ${written_frames}s sine 300
ffmpeg=(ffmpeg -hide_banner -loglevel error -f lavfi -i sine=f=440:r=8000
        -af "atrim=end_sample=$written_frames")
"${ffmpeg[@]}" -c:a pcm_u8 ffmpeg-u8.wav
"${ffmpeg[@]}" -c:a pcm_mulaw ffmpeg-ulaw.wav
"${ffmpeg[@]}" -ac 3 -c:a pcm_s24le ffmpeg-s24.wav   # the extensible format, an INFO list in front

readonly title_text="Réunion"
info_list() {  # an INFO list with the title, its text odd in length (a pad byte of its own)
  printf 'LIST%bINFOINAM%bR\xc3\xa9union\x00\x00' "$(le32 22)" "$(le32 9)"
}
cue_chunk() {  # one marker, 4000 frames into the audio
  printf 'cue %b%b%b%bdata%b%b%b' "$(le32 28)" "$(le32 1)" "$(le32 1)" "$(le32 4000)" \
    "$(le32 0)" "$(le32 0)" "$(le32 4000)"
}
riff_covers_all() { put_le32 "$1" 4 $(($(size_of "$1") - 8)); }
zeros_to_block() {  # FILE: zero bytes up to a multiple of 4 KiB; the RIFF size left as it was
  local size
  size=$(size_of "$1")
  head -c $((4096 - size % 4096)) /dev/zero >>"$1"
}

# BASE-VARIANT.wav. plain: as written. tagged: an INFO list behind the audio (libsndfile's for
# sox's recordings, one written here behind ffmpeg's), then a "cue " chunk appended as an editor
# does. zeros: 512 zero bytes that the RIFF size counts. block, tagged-block: zero bytes up to a
# multiple of 4 KiB that it does not count, as a writer padding to its block size leaves them.
declare -A riff_exact=() tagged=()
variants=()
for base in sox-u8 sox-ulaw sox-s24 ffmpeg-u8 ffmpeg-ulaw ffmpeg-s24; do
  cp $base.wav $base-plain.wav
  case $base in
    sox-*) sndfile-metadata-set --str-title "$title_text" $base.wav $base-tagged.wav >/dev/null ;;
    *) cp $base.wav $base-tagged.wav && info_list >>$base-tagged.wav ;;
  esac
  cue_chunk >>$base-tagged.wav && riff_covers_all $base-tagged.wav
  cp $base.wav $base-zeros.wav && head -c 512 /dev/zero >>$base-zeros.wav
  riff_covers_all $base-zeros.wav
  cp $base.wav $base-block.wav && zeros_to_block $base-block.wav
  cp $base-tagged.wav $base-tagged-block.wav && zeros_to_block $base-tagged-block.wav
  # A lost RIFF size comes back exactly where chunks end the file; zero bytes at the end may
  # or may not have been counted, and nothing tells which.
  riff_exact+=([$base-plain]=1 [$base-tagged]=1)
  tagged+=([$base-tagged]=1 [$base-tagged-block]=1)
  variants+=("$base-plain" "$base-tagged" "$base-zeros" "$base-block" "$base-tagged-block")
  rm $base.wav
done

kinds=(riff-0 riff-unknown riff-stale data-0 data-unknown data-stale both-0)
damage() {  # NAME FILE DATA_FIELD BLOCK_ALIGN
  case $1 in
    riff-0) put_le32 "$2" 4 0 ;;
    riff-unknown) put_le32 "$2" 4 4294967295 ;;
    riff-stale) put_le32 "$2" 4 36 ;;
    data-0) put_le32 "$2" "$3" 0 ;;
    data-unknown) put_le32 "$2" "$3" 4294967295 ;;
    data-stale) put_le32 "$2" "$3" $((1001 * $4)) ;;  # last patched 1001 frames in: odd too
    both-0) put_le32 "$2" 4 0; put_le32 "$2" "$3" 0 ;;
  esac
}

# Every reader's frame count lies in [LOW, HIGH]. FILE is the one read_file read last.
readers_count() {  # WHAT FILE FORMAT_TAG LOW HIGH
  local counts=("sndfile-info $frames_read" "ffprobe $samples_read" "soxi $soxi_read")
  [ "$3" = 1 ] && py_frames "$2" && counts+=("python-wave $py_frames_read")
  local entry reader count
  for entry in "${counts[@]}"; do
    read -r reader count <<<"$entry"
    if ! [[ $count =~ ^[0-9]+$ ]] || ((count < $4 || count > $5)); then
      fail "$1: $reader reads '$count' frames, expected $4..$5"
    fi
  done
}
# Chunks behind the audio still read as chunks: the title, and the marker; in the file that
# read_file read last.
tags_kept() {  # WHAT
  expect "$1: ffprobe title" "$title_read" "$title_text"
  [[ $'\n'$info_read == *$'\n''cue  : 28'* ]] || fail "$1: sndfile-info finds no cue chunk"
}

# Each damage is made in a copy of its own, in damaged/; the copies are fixed in once/, and
# copies of those again in twice/: one run of wavheader fixes all the damages of a recording,
# and one md5sum tells which repairs are alike.
mkdir damaged once twice
damaged_files=()
for kind in "${kinds[@]}"; do damaged_files+=("damaged/$kind.wav"); done

for good in "${variants[@]}"; do
  file=$good.wav
  field=$(data_field "$file")
  stated=$(get_le32 "$file" "$field")
  audio_end=$((field + 4 + stated + 1))  # the pad byte included
  format_values "$file"
  [[ $block_align =~ ^[1-9][0-9]*$ ]] || { fail "$good: no block alignment listed"; continue; }
  frames_held=$((stated / block_align))
  ((stated % 2 == 1)) || fail "$good: the tool wrote an even data size ($stated)"
  read_file "$file"
  readers_count "$good as written" "$file" "$format_tag" $frames_held $frames_held
  [ -n "${tagged[$good]:-}" ] && tags_kept "$good as written"

  cp "$file" fixed.wav
  "$wavheader" fix fixed.wav >/dev/null || fail "$good: fix failed"
  # Zero bytes behind a RIFF chunk that is whole as stated are a writer's padding, whether its
  # RIFF size counts them or not: the file is sound as it stands.
  expect "$good: check" "$("$wavheader" check "$file")" "$file: ok"
  cmp -s "$file" fixed.wav || fail "$good: fix changed a sound file"

  # Where the data size is lost, the audio may take the pad byte; the zero bytes that end the
  # file too, when nothing but they follow it: they cannot be told from silence.
  loose=$(($(size_of "$file") - audio_end))
  [ -n "${tagged[$good]:-}" ] && loose=0
  tee "${damaged_files[@]}" <"$file" >/dev/null
  for kind in "${kinds[@]}"; do damage "$kind" "damaged/$kind.wav" "$field" "$block_align"; done
  fix_twice "$file" "${damaged_files[@]}"

  for kind in "${kinds[@]}"; do
    what="$good/$kind" once=once/$kind.wav twice=twice/$kind.wav
    [[ $failed_once == *"wavheader: $once: "* ]] && { fail "$what: fix failed"; continue; }
    [[ $failed_twice == *"wavheader: $twice: "* ]] && fail "$what: second fix failed"
    [ "${sum_of[$once]}" = "${sum_of[$twice]}" ] || fail "$what: a second fix wrote other bytes"
    only_fields_changed "$what" "damaged/$kind.wav" "$once" "$field"

    repaired=$(get_le32 "$once" "$field")
    if [[ $kind == riff-* ]]; then
      expect "$what: data size" "$repaired" "$stated"
      if [ -n "${riff_exact[$good]:-}" ] && [ "${sum_of[$once]}" != "${sum_of[$file]}" ]; then
        fail "$what: not restored"
      fi
      most=$stated
    else
      most=$((stated + 1 + loose))
      ((repaired >= stated && repaired <= most)) ||
        fail "$what: data size $repaired, expected $stated..$most"
    fi
    read_file "$once" "${sum_of[$once]}"
    readers_count "$what" "$once" "$format_tag" $frames_held $((most / block_align))
    [ -n "${tagged[$good]:-}" ] && tags_kept "$what"
  done
done

((failures == 0)) && echo "odd data sizes kept, or settled with their pad byte at most"
exit $((failures > 0))
