#!/usr/bin/env bash
# Recordings written by real tools, with the chunks they keep around the audio (tags before or
# behind it, peak levels, broadcast info), through `wavheader check` and `wavheader fix`:
#   - as written, check says "ok" and fix keeps every byte;
#   - damaged the ways a cut-off recorder or a careless copy leaves them, fix changes the two
#     size fields only, and a second fix writes nothing new; a RIFF size alone comes back
#     exactly, and so does a data size where nothing but an INFO list follows the audio;
#   - the readers (ffprobe, sndfile-info) see the same audio and the same tags afterwards.
#
#   real_tools_test.sh WAVHEADER WORKDIR
# Exit 77 (skipped) when a tool is missing; scripts/install-deps.sh test installs them.
set -uo pipefail
wavheader=$1
work=$2
# shellcheck source=tests/roundtrip/tool_helpers.sh
source "$(dirname "$0")/tool_helpers.sh"
for tool in ffmpeg ffprobe sox sndfile-metadata-set sndfile-info cmp; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

# ---- The recordings ----------------------------------------------------------------------
sine=(-hide_banner -loglevel error -f lavfi -i sine=f=440:d=2:r=8000)
ffmpeg "${sine[@]}" ffmpeg-plain.wav                  # an INFO list before the data
ffmpeg "${sine[@]}" -write_peak on ffmpeg-peak.wav    # peak levels ("levl") behind the data
ffmpeg "${sine[@]}" -metadata title="Dictée du 3 mai" -write_bext 1 ffmpeg-bext.wav
sox -n -r 8000 -c 1 -b 16 plain.wav synth 1 sine 300
sndfile-metadata-set --str-title "Réunion" --str-artist Bob --bext-description "Salle 2" \
  plain.wav sndfile-tags.wav >/dev/null                # broadcast info before, INFO behind
# The same, then an "id3 " chunk behind the INFO list, as tag editors append it.
cp sndfile-tags.wav sndfile-id3.wav
printf 'id3 %bID3\x03\x00\x00\x00\x00\x00\x12TALB\x00\x00\x00\x08\x00\x00\x00Archive' \
  "$(le32 28)" >>sndfile-id3.wav
put_le32 sndfile-id3.wav 4 $(($(size_of sndfile-id3.wav) - 8))
rm plain.wav

# Files whose data size comes back from an INFO list or the end of the file.
declare -A data_restored=([ffmpeg-plain.wav]=1 [ffmpeg-bext.wav]=1 [sndfile-tags.wav]=1)

kinds=(riff-0 riff-unknown riff-stale data-0 data-stale data-unknown cut-off bytes-appended)
damage() {  # NAME FILE DATA_FIELD
  case $1 in
    riff-0) put_le32 "$2" 4 0 ;;
    riff-unknown) put_le32 "$2" 4 4294967295 ;;
    riff-stale) put_le32 "$2" 4 36 ;;
    data-0) put_le32 "$2" "$3" 0 ;;
    data-stale) put_le32 "$2" "$3" 1000 ;;
    data-unknown) put_le32 "$2" "$3" 4294967295 ;;
    cut-off) put_le32 "$2" 4 0; put_le32 "$2" "$3" 0 ;;
    bytes-appended) printf '\x80\x81\x82' >>"$2" ;;
  esac
}

# Each damage is made in a copy of its own, in damaged/; the copies are fixed in once/, and
# copies of those again in twice/: one run of wavheader fixes all the damages of a recording,
# one md5sum tells which repairs are alike, and the readers read each content once.
mkdir damaged once twice
damaged_files=()
for kind in "${kinds[@]}"; do damaged_files+=("damaged/$kind.wav"); done

for good in ffmpeg-plain.wav ffmpeg-peak.wav ffmpeg-bext.wav sndfile-tags.wav sndfile-id3.wav; do
  out=$("$wavheader" check "$good") || fail "$good: check exit $?"
  [ "$out" = "$good: ok" ] || fail "$good: check says '$out'"
  cp "$good" fixed.wav
  "$wavheader" fix fixed.wav >/dev/null || fail "$good: fix failed"
  cmp -s "$good" fixed.wav || fail "$good: fix changed a sound file"
  read_file "$good"
  good_frames=$frames_read good_title=$title_read
  read_file fixed.wav
  [ "$title_read" = "$good_title" ] || fail "$good: the title was lost"

  field=$(data_field "$good")
  tee "${damaged_files[@]}" <"$good" >/dev/null
  for kind in "${kinds[@]}"; do damage "$kind" "damaged/$kind.wav" "$field"; done
  fix_twice "$good" "${damaged_files[@]}"

  for kind in "${kinds[@]}"; do
    once=once/$kind.wav twice=twice/$kind.wav
    [[ $failed_once == *"wavheader: $once: "* ]] && { fail "$good/$kind: fix failed"; continue; }
    [[ $failed_twice == *"wavheader: $twice: "* ]] && fail "$good/$kind: second fix failed"
    [ "${sum_of[$once]}" = "${sum_of[$twice]}" ] || fail "$good/$kind: a second fix wrote other bytes"
    # Nothing but the two size fields may change.
    only_fields_changed "$good/$kind" "damaged/$kind.wav" "$once" "$field"

    restores=0
    case $kind in riff-*) restores=1 ;; data-* | cut-off) restores=${data_restored[$good]:-0} ;; esac
    if ((restores)); then
      [ "${sum_of[$twice]}" = "${sum_of[$good]}" ] || fail "$good/$kind: not restored"
      read_file "$twice" "${sum_of[$twice]}"
      [ "$frames_read" = "$good_frames" ] || fail "$good/$kind: sndfile-info frames differ"
      [ "$title_read" = "$good_title" ] || fail "$good/$kind: ffprobe title differs"
    fi
  done
done

((failures == 0)) && echo "all recordings kept or settled"
exit $((failures > 0))
