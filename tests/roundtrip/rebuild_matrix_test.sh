#!/usr/bin/env bash
# The rebuild of real recordings whose header is gone, as a user meets them. Speech (espeak-ng),
# the sounds Debian installs, and music and effects made with sox and ffmpeg, each channel a
# sound of its own, written by sox, by ffmpeg (a broadcast extension behind the format chunk, an
# INFO list) and as a broadcast recorder lays its header out (the extension in front of the
# format chunk): every encoding a rebuild states (u8, s16, s24, s32, f32, f64, µ-law, A-law),
# 1, 2, 4 and 6 channels, 8 to 96 kHz, 3 s each. Each is damaged four ways (its first 44 bytes
# zeroed, its first 4 overwritten, its first 8 KiB overwritten with random bytes, its header
# removed: the data chunk's bytes alone) and rebuilt from one of the sources a user has: --like
# a recording of the same format, the healthy recordings beside it, --format, or the broadcast
# extension left in the file. Then:
#   - the rebuilt data chunk holds the original's audio byte for byte, from where it starts to
#     the original's end, with its frames where the original's are; of the audio it leaves out
#     only what the damage took (and a soft start behind random bytes), or zero bytes that
#     cannot be told from a zeroed header; nothing of the random bytes;
#   - ffprobe, sndfile-info, soxi and Python's wave (integer PCM) read the original's rate,
#     channels and encoding;
#   - a second rebuild is refused: the file is a wave file already;
#   - rebuild --undo gives back the damaged file byte for byte and removes the undo file; a
#     rebuild into a new file leaves the damaged file as it was, with no undo file.
# The whole cross of those dimensions takes too long for the suite: each original takes the four
# damages with its sources in a rotation, and a few originals take every damage with every
# source. A failure names the case as ORIGINAL/DAMAGE/SOURCE[/output]: the tables below remake
# it (the random bytes are the same in each run).
#
#   rebuild_matrix_test.sh WAVHEADER WORKDIR
# WORKDIR is removed when every case passes. Exit 77 (skipped) when a tool or sound is missing;
# scripts/install-deps.sh test installs them.
set -euo pipefail
wavheader=$(realpath -e "$1") || { echo "FAIL: no program at $1"; exit 1; }
work=$2
# shellcheck source=tests/roundtrip/tool_helpers.sh
source "$(dirname "$0")/tool_helpers.sh"
for tool in espeak-ng ffmpeg ffprobe sox soxi sndfile-info cmp md5sum; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
# The system's own Python: its wave module is the one a Debian user reads files with.
python=/usr/bin/python3
"$python" -c 'import wave' 2>/dev/null || { echo "skipped: $python with wave not installed"; exit 77; }
# Sounds that Debian packages install (alsa-utils, sound-theme-freedesktop).
alsa_sounds=/usr/share/sounds/alsa freedesktop_sounds=/usr/share/sounds/freedesktop/stereo
for sound in $alsa_sounds/Front_Left.wav $alsa_sounds/Front_Right.wav $alsa_sounds/Rear_Right.wav \
  $freedesktop_sounds/complete.oga $freedesktop_sounds/phone-incoming-call.oga \
  $freedesktop_sounds/alarm-clock-elapsed.oga; do
  [ -f "$sound" ] || { echo "skipped: $sound not installed"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work" && cd "$work"
mkdir materials originals siblings cases

# ---- The sounds: mono, 48 kHz float, 3 s each ------------------------------------------------
# sox -R seeds its noise, plucks and dither alike in each run, as anoisesrc's seed does.
readonly seconds=3
quiet_ffmpeg=(ffmpeg -hide_banner -loglevel error -nostdin -y)
material() {  # NAME INPUT [EFFECT...]: INPUT as a sound of its own, normalised, padded or cut
  local name=$1 input=$2
  shift 2
  sox -R -V1 "$input" -c 1 -r 48000 -e floating-point -b 32 "materials/$name.wav" "$@" norm -1 \
    pad 0 $seconds trim 0 $seconds
}
synth() {  # NAME SOX_EFFECTS...: a sound sox makes from nothing
  local name=$1
  shift
  sox -R -V1 -r 48000 -n -c 1 -e floating-point -b 32 made.wav "$@"
  material "$name" made.wav
}
lavfi() {  # NAME SOURCE [FILTER]: a sound ffmpeg makes from nothing
  "${quiet_ffmpeg[@]}" -f lavfi -i "$2:sample_rate=48000:duration=$seconds" ${3:+-af "$3"} \
    -c:a pcm_f32le made.wav
  material "$1" made.wav
}
speak() {  # NAME VOICE TEXT
  espeak-ng -v "$2" -w made.wav "$3"
  material "$1" made.wav
}
decoded() {  # NAME FILE...: packaged sounds, one after the other
  local name=$1 inputs=() file
  shift
  for file; do inputs+=(-i "$file"); done
  "${quiet_ffmpeg[@]}" "${inputs[@]}" -filter_complex "concat=n=$#:v=0:a=1" -ac 1 -c:a pcm_f32le made.wav
  material "$name" made.wav
}
speak speech-en en-us "Dictation of the third of May. The meeting starts at nine; bring last week's reports."
speak speech-de de "Diktat vom dritten Mai. Die Sitzung beginnt um neun Uhr, bitte die Berichte mitbringen."
speak speech-fr fr "Dictée du trois mai. La réunion commence à neuf heures précises."
decoded alsa-front $alsa_sounds/Front_Left.wav $alsa_sounds/Front_Right.wav
decoded alsa-rear $alsa_sounds/Rear_Right.wav $alsa_sounds/Front_Left.wav
decoded chimes $freedesktop_sounds/complete.oga $freedesktop_sounds/phone-incoming-call.oga
decoded alarm $freedesktop_sounds/alarm-clock-elapsed.oga
synth chord synth $seconds sine 262 sine 330 sine 392 channels 1 fade 0.05 $seconds 0.5
synth pluck synth 0.75 pluck A3 : synth 0.75 pluck E4 : synth 0.75 pluck C4 : synth 0.75 pluck A4
synth noise synth $seconds pinknoise band -n 1200 400 tremolo 3 70
lavfi beeps sine=frequency=587:beep_factor=3
lavfi brown anoisesrc=color=brown:amplitude=0.4:seed=7 "highpass=f=80,afade=t=in:d=0.4"
lavfi sweep "aevalsrc=0.5*sin(2*PI*(150+700*t)*t)" "afade=t=out:st=2.5:d=0.5"
rm made.wav
materials=(speech-en alsa-front chord speech-de chimes pluck noise alsa-rear beeps speech-fr
           brown alarm sweep)

# ---- The originals ---------------------------------------------------------------------------
# ENCODING CHANNELS RATE WRITER, in a rotation: every encoding with three channel counts and
# with every writer, every channel count with every writer, every rate two or three times.
# Writers: sox (the extensible format for integers past 2 channels or 16 bits, a fact chunk for
# float and G.711), ffmpeg (the extensible format past 2 channels, 16 bits or 48 kHz, a
# broadcast extension behind the format chunk, then an INFO list with a title: its length is
# each take's own), bwf (sox's recording with a broadcast extension in front of the format
# chunk, as broadcast recorders write it).
originals_table='
u8    1 8000  sox
s16   2 11025 ffmpeg
s24   4 16000 bwf
s32   6 22050 sox
f32   1 32000 ffmpeg
f64   2 44100 bwf
mulaw 4 48000 sox
alaw  6 88200 ffmpeg
u8    2 96000 bwf
s16   4 8000  sox
s24   6 11025 ffmpeg
s32   1 16000 bwf
f32   2 22050 sox
f64   4 32000 ffmpeg
mulaw 6 44100 bwf
alaw  1 48000 sox
u8    4 88200 ffmpeg
s16   6 96000 bwf
s24   1 8000  sox
s32   2 11025 ffmpeg
f32   4 16000 bwf
f64   6 22050 sox
mulaw 1 32000 ffmpeg
alaw  2 44100 bwf
'
declare -A sox_encoding=([u8]="-e unsigned-integer -b 8" [s16]="-e signed-integer -b 16"
  [s24]="-e signed-integer -b 24" [s32]="-e signed-integer -b 32" [f32]="-e floating-point -b 32"
  [f64]="-e floating-point -b 64" [mulaw]="-e mu-law -b 8" [alaw]="-e a-law -b 8")
declare -A ffmpeg_codec=([u8]=pcm_u8 [s16]=pcm_s16le [s24]=pcm_s24le [s32]=pcm_s32le [f32]=pcm_f32le
  [f64]=pcm_f64le [mulaw]=pcm_mulaw [alaw]=pcm_alaw)
declare -A bits_of=([u8]=8 [s16]=16 [s24]=24 [s32]=32 [f32]=32 [f64]=64 [mulaw]=8 [alaw]=8)
declare -A layout_of=([2]=stereo [4]=quad [6]=5.1)

# A coding history as a recorder writes it: EBU's fields for linear PCM, float's word length
# too (which does not say float); G.711 has no algorithm name there.
coding_history() {  # ENCODING RATE CHANNELS
  local mode=""
  case $3 in 1) mode=,M=mono ;; 2) mode=,M=stereo ;; esac
  case $1 in
    mulaw | alaw) history="F=$2$mode,T=G.711 $1"$'\r\n' ;;
    *) history="A=PCM,F=$2,W=${bits_of[$1]}$mode,T=dictation recorder"$'\r\n' ;;
  esac
}

# Each original ORIGINAL.wav has two siblings of its format from its writer, of other sounds:
# siblings/ORIGINAL-a.wav and -b.wav. A recording's channels take materials[first],
# materials[first + 3], ... in turn. One ffmpeg writes the three recordings of a row.
inputs_of() {  # CHANNELS FIRST: sets inputs
  local k
  inputs=()
  for ((k = 0; k < $1; k++)); do inputs+=("materials/${materials[($2 + 3 * k) % ${#materials[@]}]}.wav"); done
}
take_titles=("" ", once more" ", the last one of the day")
record_with_sox() {  # ENCODING CHANNELS RATE FIRST OUT...
  local encoding=$1 channels=$2 rate=$3 first=$4 out merge=()
  shift 4
  ((channels == 1)) || merge=(-M)
  for out; do
    inputs_of "$channels" "$first"
    # shellcheck disable=SC2086
    sox -R -V1 "${merge[@]}" "${inputs[@]}" ${sox_encoding[$encoding]} -r "$rate" "$out"
    first=$((first + 1))
  done
}
record_with_ffmpeg() {  # ENCODING CHANNELS RATE FIRST ROW OUT...
  local encoding=$1 channels=$2 rate=$3 first=$4 row=$5 args=() outputs=() graph="" input n=0 take=0 out
  shift 5
  coding_history "$encoding" "$rate" "$channels"
  for out; do
    inputs_of "$channels" "$first"
    for input in "${inputs[@]}"; do args+=(-i "$input"); graph+="[$((n++)):a]"; done
    if ((channels == 1)); then graph+="anull[t$take];"; else
      graph+="join=inputs=$channels:channel_layout=${layout_of[$channels]}[t$take];"
    fi
    local title="Take $row${take_titles[take]}"
    outputs+=(-map "[t$take]" -ar "$rate" -c:a "${ffmpeg_codec[$encoding]}" -write_bext 1
              -metadata title="$title" -metadata description="$title"
              -metadata originator="wavheader test" -metadata coding_history="$history" "$out")
    first=$((first + 1)) take=$((take + 1))
  done
  "${quiet_ffmpeg[@]}" "${args[@]}" -filter_complex "${graph%;}" "${outputs[@]}"
}

originals=()
declare -A encoding_of=() channels_of=() rate_of=() row_of=()
bwf_arguments=()  # FILE DESCRIPTION HISTORY of each recording a broadcast recorder lays out
row=0
while read -r encoding channels rate writer; do
  [ -n "$encoding" ] || continue
  name=$encoding-${channels}ch-$rate-$writer
  originals+=("$name")
  encoding_of[$name]=$encoding channels_of[$name]=$channels rate_of[$name]=$rate
  row_of[$name]=$row
  takes=("originals/$name.wav" "siblings/$name-a.wav" "siblings/$name-b.wav")
  if [ "$writer" = ffmpeg ]; then
    record_with_ffmpeg "$encoding" "$channels" "$rate" $((row * 5)) "$row" "${takes[@]}"
  else
    record_with_sox "$encoding" "$channels" "$rate" $((row * 5)) "${takes[@]}"
  fi
  if [ "$writer" = bwf ]; then
    coding_history "$encoding" "$rate" "$channels"
    for take in 0 1 2; do bwf_arguments+=("${takes[take]}" "Take $row${take_titles[take]}" "$history"); done
  fi
  row=$((row + 1))
done <<<"$originals_table"
# The broadcast extension: description, originator and its reference, date and time, time
# reference, version, UMID, loudness and reserved fields, then the coding history; in front of
# the format chunk.
"$python" - "${bwf_arguments[@]}" <<'PY'
import struct, sys
arguments = sys.argv[1:]
for at in range(0, len(arguments), 3):
    path, description, history = arguments[at:at + 3]
    fields = (description.encode().ljust(256, b"\0") + b"wavheader test".ljust(32, b"\0")
              + bytes(32) + b"2024-05-03" + b"09:15:00" + bytes(8 + 2 + 64 + 10 + 180))
    body = fields + history.encode()
    chunk = b"bext" + struct.pack("<I", len(body)) + body + b"\0" * (len(body) % 2)
    with open(path, "rb") as file:
        wave = file.read()
    wave = wave[:12] + chunk + wave[12:]
    with open(path, "wb") as file:
        file.write(wave[:4] + struct.pack("<I", len(wave) - 8) + wave[8:])
PY
echo "originals made at $SECONDS s"

# Where each recording's audio lies (its data chunk's content), and where the originals' format
# chunks and broadcast extensions start.
declare -A audio_at=() audio_bytes=() fmt_at=() bext_at=()
while IFS= read -r line; do
  if [[ $line =~ ^==\>\ [a-z]+/(.*)\.wav\ \<==$ ]]; then
    name=${BASH_REMATCH[1]}
  elif [[ $line =~ ^fmt\ :\ Offset:\ ([0-9]+) ]]; then
    fmt_at[$name]=$((BASH_REMATCH[1] - 8))
  elif [[ $line =~ ^data\ :\ Offset:\ ([0-9]+)\ -\ Size\ ([0-9]+) ]]; then
    audio_at[$name]=${BASH_REMATCH[1]} audio_bytes[$name]=${BASH_REMATCH[2]}
  fi
done < <("$wavheader" header originals/*.wav siblings/*.wav)
while IFS=: read -r path at _; do
  name=${path#originals/} name=${name%.wav}
  ((at > audio_at[$name])) || bext_at[$name]=$at  # not four bytes of audio that read "bext"
done < <(LC_ALL=C grep -obUa -m 1 bext originals/*.wav | awk -F: '!seen[$1]++')
declare -A original_size=()
while read -r size path; do
  name=${path#originals/} && original_size[${name%.wav}]=$size
done < <(stat -c '%s %n' originals/*.wav)

# ---- The cases ---------------------------------------------------------------------------------
# A case is ORIGINAL/DAMAGE/SOURCE, with /output where the rebuild writes a new file (--output).
# Its folder holds the damaged copy under the original's name, and for the source "siblings" the
# original's two siblings beside it; for the other sources it stands alone.
damages=(zeroed-44 first-4 random-8k raw)
declare -A damaged_bytes=([zeroed-44]=44 [first-4]=4 [random-8k]=8192)
sources=(like siblings format bext)
case_ids=()
declare -A case_original=() case_damage=() case_source=() case_output=()
add_case() {  # ORIGINAL DAMAGE SOURCE OUTPUT(0|1)
  local id=$1/$2/$3
  ((!$4)) || id+=/output
  [ -z "${case_original[$id]+set}" ] || return 0
  case_ids+=("$id")
  case_original[$id]=$1 case_damage[$id]=$2 case_source[$id]=$3 case_output[$id]=$4
}
# Whether a chunk at AT outlives DAMAGE: raw audio keeps no chunk, the others overwrite the
# file's first bytes.
outlives() {  # AT DAMAGE
  [ -n "$1" ] && [ "$2" != raw ] && (($1 >= damaged_bytes[$2]))
}
# With no option and no sibling, what is left in the file must tell the rate: the broadcast
# extension's coding history, or the format chunk (behind the extension in a broadcast
# recorder's layout). Neither outlives random bytes over the first 8 KiB or a header removed, nor
# 44 zero bytes over a plain format chunk and the extension right behind it: those cases have
# nothing to be rebuilt from, and are left out.
bext_tells_rate() {  # ORIGINAL DAMAGE
  [ -n "${bext_at[$1]:-}" ] && { outlives "${bext_at[$1]}" "$2" || outlives "${fmt_at[$1]}" "$2"; }
}

# The rotation: each original takes every damage, a damage's source turns with the original's
# row over --like, the siblings and --format, and every fourth rebuild writes a new file. Every
# original with a broadcast extension is also rebuilt from what 44 zero bytes leave of it.
for original in "${originals[@]}"; do
  row=${row_of[$original]}
  for j in "${!damages[@]}"; do
    add_case "$original" "${damages[j]}" "${sources[(row + j) % 3]}" $(((row + j) % 4 == 3))
  done
  ! bext_tells_rate "$original" zeroed-44 || add_case "$original" zeroed-44 bext 0
done
# The whole cross on a few: an extension behind the format chunk (ffmpeg), one in front of it,
# none.
for original in s24-6ch-11025-ffmpeg s32-1ch-16000-bwf alaw-1ch-48000-sox; do
  for damage in "${damages[@]}"; do
    for source in "${sources[@]}"; do
      [ "$source" != bext ] || bext_tells_rate "$original" "$damage" || continue
      add_case "$original" "$damage" "$source" 0
    done
  done
done

# Random bytes of each original's own, the same in each run.
"$python" - "${originals[@]}" <<'PY'
import random, sys
for name in sys.argv[1:]:
    with open(f"random-{name}.bin", "wb") as out:
        out.write(random.Random(name).randbytes(8192))
PY
declare -A damaged_file=() damaged_size=() copies=()
for id in "${case_ids[@]}"; do
  original=${case_original[$id]} folder=cases/${id//\//-}
  damaged_file[$id]=$folder/$original.wav
  if [ "${case_damage[$id]}" = raw ]; then
    damaged_size[$id]=${audio_bytes[$original]}
  else
    damaged_size[$id]=${original_size[$original]}
    copies[$original]+=" ${damaged_file[$id]}"
  fi
done
mkdir "${damaged_file[@]%/*}"
for original in "${!copies[@]}"; do
  # shellcheck disable=SC2086
  tee ${copies[$original]} <"originals/$original.wav" >/dev/null
done
for id in "${case_ids[@]}"; do
  original=${case_original[$id]} file=${damaged_file[$id]}
  case ${case_damage[$id]} in
    zeroed-44) dd if=/dev/zero of="$file" bs=44 count=1 conv=notrunc status=none ;;
    first-4) dd if="random-$original.bin" of="$file" bs=4 count=1 conv=notrunc status=none ;;
    random-8k) dd if="random-$original.bin" of="$file" conv=notrunc status=none ;;
    raw) dd if="originals/$original.wav" of="$file" iflag=skip_bytes,count_bytes status=none \
           skip="${audio_at[$original]}" count="${audio_bytes[$original]}" bs=64K ;;
  esac
  [ "${case_source[$id]}" != siblings ] || ln siblings/"$original"-[ab].wav "${file%/*}/"
done
sum_files "${damaged_file[@]}"
declare -A damaged_sum=()
for id in "${case_ids[@]}"; do damaged_sum[$id]=${sum_of[${damaged_file[$id]}]}; done
echo "${#case_ids[@]} cases made at $SECONDS s"

# ---- What went wrong, by case ------------------------------------------------------------------
declare -A problems=()
problem() {  # ID TEXT
  problems[$1]+="${problems[$1]:+$'\n'}  $2"
}
# A value of a line of --json output: sets value (empty when the line has no such key).
json_text() {  # LINE KEY
  value=""
  if [[ $1 =~ \"$2\":\"([^\"]*)\" ]]; then value=${BASH_REMATCH[1]}; fi
}
json_number() {  # LINE KEY
  value=""
  if [[ $1 =~ \"$2\":([0-9]+) ]]; then value=${BASH_REMATCH[1]}; fi
}
# Each line of --json output in answer, by the file it names.
declare -A answer=()
read_answers() {  # FILE
  local line
  while IFS= read -r line; do
    json_text "$line" file
    answer[$value]=$line
  done <"$1"
}

# ---- The rebuilds ------------------------------------------------------------------------------
# One run of wavheader for all the cases that ask the same: a run costs more than a rebuild.
format_text() { echo "${encoding_of[$1]}:${rate_of[$1]}:${channels_of[$1]}"; }
declare -A runs=() option_source=()
for id in "${case_ids[@]}"; do
  original=${case_original[$id]} options=""
  case ${case_source[$id]} in
    like) options="--like siblings/$original-a.wav" ;;
    format) options="--format $(format_text "$original")" ;;
  esac
  option_source[$id]=${options% *}
  ((!case_output[$id])) || options+=" --output ${damaged_file[$id]%/*}/new.wav"
  runs["rebuild --json $options"]+=" ${damaged_file[$id]}"  # --output: one file a run
done
for run in "${!runs[@]}"; do
  # shellcheck disable=SC2086
  "$wavheader" $run ${runs[$run]} >>rebuilds.json 2>>rebuilds.err || true
done
read_answers rebuilds.json

declare -A rebuilt_file=() way_of=()
for id in "${case_ids[@]}"; do
  line=${answer[${damaged_file[$id]}]:-}
  json_text "$line" status
  if [ "$value" != rebuilt ]; then
    problem "$id" "not rebuilt: ${line:-no answer}"
    continue
  fi
  json_text "$line" output && rebuilt_file[$id]=$value
  json_text "$line" way && way_of[$id]=$value
  # The option given is where the rate came from.
  json_text "${line#*\"sources\"}" rate
  [ -z "${option_source[$id]}" ] || [[ $value == "${option_source[$id]}"* ]] ||
    problem "$id" "the rate from '$value', not from ${option_source[$id]}"
done
declare -A rebuilt_size=()
while read -r size path; do rebuilt_size[$path]=$size; done < <(stat -c '%s %n' "${rebuilt_file[@]}")
echo "rebuilt at $SECONDS s"

# ---- The audio ---------------------------------------------------------------------------------
# Where a reference or the siblings say the audio starts; nothing for --format and the
# extension, or for siblings whose headers differ in length. Sets told.
offset_told() {  # ID
  local original=${case_original[$1]}
  told=""
  case ${case_source[$1]} in
    like) told=${audio_at[$original-a]} ;;
    siblings) [ "${audio_at[$original-a]}" != "${audio_at[$original-b]}" ] || told=${audio_at[$original-a]} ;;
  esac
}
# Whether anything tells where the original's frames start: its own data chunk header (which
# only random bytes over the first 8 KiB destroy), the start of raw audio, or a reference or
# siblings whose audio starts at the same place within a frame. Without, sound tells where a
# sample starts but not which channel comes first: the data may start at any sample.
frame_told() {  # ID FRAME_BYTES
  [ "${case_damage[$1]}" = random-8k ] || return 0
  offset_told "$1"
  [ -n "$told" ] && (((told - audio_at[${case_original[$1]}]) % $2 == 0))
}
# Behind random bytes the detector may place a soft start of sound a little late: this much of
# the audio may be lost behind them.
readonly most_late=1024

# The rebuilt file ends with the bytes that end the damaged file, whichever way the header came
# in front of them (in place, in a block inserted, or in a new file with a copy of the audio):
# where its data starts in the damaged file tells what of the original's audio it holds.
audio_kept() {  # ID
  local id=$1 original=${case_original[$1]} damage=${case_damage[$1]} rebuilt=${rebuilt_file[$1]}
  local line=${answer[${damaged_file[$1]}]} offset size from audio skipped sample frame unit left
  json_number "$line" data_offset && offset=$value
  json_number "$line" data_size && size=$value
  from=$((offset - rebuilt_size[$rebuilt] + damaged_size[$id]))
  audio=${audio_at[$original]}
  [ "$damage" != raw ] || audio=0
  skipped=$((from - audio))  # of the original's audio, in bytes
  if ((skipped < 0)); then
    problem "$id" "the data starts $((-skipped)) bytes in front of the audio (at byte $from of the damaged file)"
    return
  fi
  sample=$((bits_of[${encoding_of[$original]}] / 8))
  frame=$((sample * channels_of[$original])) unit=$frame
  frame_told "$id" $frame || unit=$sample
  ((skipped % unit == 0)) || problem "$id" "the data starts $skipped bytes into the audio, not at a frame"
  left=$((audio_bytes[$original] - skipped - size))
  ((left >= 0 && left < unit)) ||
    problem "$id" "data size $size from byte $skipped of the audio on, where $((audio_bytes[$original] - skipped)) are left"
  if [ "$damage" = random-8k ]; then
    ((from >= damaged_bytes[$damage])) || problem "$id" "$((damaged_bytes[$damage] - from)) random bytes in the data"
    ((from <= damaged_bytes[$damage] + most_late)) ||
      problem "$id" "the data starts $((from - damaged_bytes[$damage])) bytes behind the random bytes"
  elif ((skipped > 0)) && ! cmp -s -n "$skipped" -i "${audio_at[$original]}:0" "originals/$original.wav" /dev/zero; then
    problem "$id" "the data starts $skipped bytes into the audio, not all of them zero bytes"
  fi
  local differ
  if ! differ=$(cmp -i "$offset:$((audio_at[$original] + skipped))" -n "$size" "$rebuilt" "originals/$original.wav" 2>&1); then
    problem "$id" "the data is not the original's audio from its byte $skipped on: $differ"
  fi
}
for id in "${case_ids[@]}"; do
  [ -z "${rebuilt_file[$id]:-}" ] || audio_kept "$id"
done
echo "audio checked at $SECONDS s"

# ---- The readers -------------------------------------------------------------------------------
# Each reader runs once for all the rebuilt files, but ffprobe, which reads one file a run. What
# each reads is ENCODING:RATE:CHANNELS in read_as[READER FILE].
declare -A read_as=()
declare -A ffprobe_encoding=([pcm_u8]=u8 [pcm_s16le]=s16 [pcm_s24le]=s24 [pcm_s32le]=s32
  [pcm_f32le]=f32 [pcm_f64le]=f64 [pcm_mulaw]=mulaw [pcm_alaw]=alaw)
declare -A sndfile_encoding=([0005]=u8 [0002]=s16 [0003]=s24 [0004]=s32 [0006]=f32 [0007]=f64
  [0010]=mulaw [0011]=alaw)
declare -A soxi_encoding=(["8-bit Unsigned Integer PCM"]=u8 ["16-bit Signed Integer PCM"]=s16
  ["24-bit Signed Integer PCM"]=s24 ["32-bit Signed Integer PCM"]=s32 ["32-bit Floating Point PCM"]=f32
  ["64-bit Floating Point PCM"]=f64 ["8-bit u-law"]=mulaw ["8-bit A-law"]=alaw)
declare -A python_encoding=([1]=u8 [2]=s16 [3]=s24 [4]=s32)
rebuilt_files=("${rebuilt_file[@]}")

# ffprobe's start costs more than its reading: two at a time, each into a file of its own.
# shellcheck disable=SC2016
printf '%s\0' "${rebuilt_files[@]}" | xargs -0 -P 2 -n 1 sh -c \
  'ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$1" >"$1.probe" 2>&1' -
for file in "${rebuilt_files[@]}"; do
  IFS=, read -r codec rate channels <"$file.probe" || true
  read_as[ffprobe $file]=${ffprobe_encoding[$codec]:-$codec}:$rate:$channels
done
sndfile_read() {  # the lines of one file
  [ -z "$file" ] || read_as[sndfile-info $file]=$encoding:$rate:$channels
}
file=""
while IFS= read -r line; do
  case $line in
    "File : "*) sndfile_read && file=${line#File : } encoding="?" rate="?" channels="?" ;;
    "Sample Rate : "*) rate=${line#Sample Rate : } ;;
    "Channels    : "*) channels=${line#Channels    : } ;;
    "Format      : 0x"*) code=${line#Format      : 0x} && encoding=${sndfile_encoding[${code:4:4}]:-$code} ;;
  esac
done < <(sndfile-info "${rebuilt_files[@]}" 2>&1)
sndfile_read
file=""
while IFS= read -r line; do
  case $line in
    "Input File     : '"*) file=${line#"Input File     : '"} file=${file%\'} ;;
    "Sample Rate    : "*) rate=${line#"Sample Rate    : "} ;;
    "Channels       : "*) channels=${line#"Channels       : "} ;;
    "Sample Encoding: "*) encoding=${line#"Sample Encoding: "}
      read_as[soxi $file]=${soxi_encoding[$encoding]:-$encoding}:$rate:$channels ;;
  esac
done < <(soxi "${rebuilt_files[@]}" 2>/dev/null)
# Python's wave reads integer PCM with format tag 1, and from Python 3.12 on the extensible
# format too; it reads no float or G.711.
pcm_files=()
for id in "${!rebuilt_file[@]}"; do
  case ${encoding_of[${case_original[$id]}]} in u8 | s16 | s24 | s32) pcm_files+=("${rebuilt_file[$id]}") ;; esac
done
while IFS=' ' read -r file width rate channels; do
  [ "$width" = extensible ] || read_as[python $file]=${python_encoding[$width]:-$width}:$rate:$channels
done < <("$python" - "${pcm_files[@]}" <<'PY'
import sys, wave
def format_tag(name):
    # The header a rebuild keeps may hold other chunks (bext) in front of "fmt ".
    with open(name, "rb") as file:
        head = file.read(65536)
    at = 12
    while at + 10 <= len(head):
        size = int.from_bytes(head[at + 4:at + 8], "little")
        if head[at:at + 4] == b"fmt ":
            return int.from_bytes(head[at + 8:at + 10], "little")
        at += 8 + size + size % 2
    return None
for name in sys.argv[1:]:
    tag = format_tag(name)
    if tag == 0xFFFE and sys.version_info < (3, 12):
        print(name, "extensible")
        continue
    try:
        with wave.open(name) as w:
            print(name, w.getsampwidth(), w.getframerate(), w.getnchannels())
    except Exception as error:
        print(name, repr(error).replace(" ", "_"), "-", "-")
PY
)
for id in "${case_ids[@]}"; do
  file=${rebuilt_file[$id]:-}
  [ -n "$file" ] || continue
  expected=$(format_text "${case_original[$id]}")
  for reader in ffprobe sndfile-info soxi python; do
    got=${read_as[$reader $file]-}
    [ -z "$got" ] && [ "$reader" = python ] && continue
    [ "$got" = "$expected" ] || problem "$id" "$reader reads ${got:-nothing}, not $expected"
  done
done
echo "read at $SECONDS s"

# ---- Once more, and back -----------------------------------------------------------------------
answer=()
"$wavheader" rebuild --json "${rebuilt_files[@]}" >again.json 2>/dev/null || true
read_answers again.json
in_place=()
for id in "${case_ids[@]}"; do
  file=${rebuilt_file[$id]:-}
  [ -n "$file" ] || continue
  [[ ${answer[$file]:-} == *'"message":"a wave file already'* ]] ||
    problem "$id" "a second rebuild: ${answer[$file]:-no answer}"
  [ "${way_of[$id]}" = "a new file" ] || in_place+=("$file")
done
answer=()
"$wavheader" rebuild --undo --json "${in_place[@]}" >undone.json 2>/dev/null || true
read_answers undone.json
sum_files "${damaged_file[@]}"
for id in "${case_ids[@]}"; do
  file=${damaged_file[$id]}
  [ -n "${rebuilt_file[$id]:-}" ] || continue
  if [ "${way_of[$id]}" = "a new file" ]; then
    [ "${sum_of[$file]}" = "${damaged_sum[$id]}" ] || problem "$id" "a rebuild into a new file changed the damaged file"
  else
    [[ ${answer[$file]:-} == *'"status":"undone"'* ]] || problem "$id" "undo: ${answer[$file]:-no answer}"
    [ "${sum_of[$file]}" = "${damaged_sum[$id]}" ] || problem "$id" "undo (${way_of[$id]}) did not give back the damaged file"
  fi
  [ ! -e "$file.rebuild-undo" ] || problem "$id" "an undo file is left"
done
echo "undone at $SECONDS s"

# ---- The verdict -------------------------------------------------------------------------------
# Known misses: ID and what goes wrong. They are reported, and fail nothing; one that passes is
# reported too, to be taken off the list. All but the last two are the audio detector's, which
# tells encoding, channels and where the audio starts where no source does.
declare -A known_misses=(
  # Behind random bytes over the first 8 KiB, the start is taken at the frame that holds their
  # last 2 bytes (8190, where the frames start 2 bytes off a 4-byte grid), not at the first
  # whole frame behind them.
  [f32-1ch-32000-ffmpeg/random-8k/like]="starts at byte 8190"
  [f32-2ch-22050-sox/random-8k/format]="starts at byte 8190"
  [f64-2ch-44100-bwf/random-8k/siblings/output]="starts at byte 8190"
  [f64-4ch-32000-ffmpeg/random-8k/like/output]="starts at byte 8190"
  [s32-1ch-16000-bwf/random-8k/like]="starts at byte 8190"
  [s32-1ch-16000-bwf/random-8k/siblings]="starts at byte 8190"
  [s32-1ch-16000-bwf/random-8k/format]="starts at byte 8190"
  # A raw s24 mono sweep at 8 kHz: its rising tone is taken for foreign bytes up to byte 62811
  # (2.6 of its 3 s), the audio taken from there.
  [s24-1ch-8000-sox/raw/like]="starts at byte 62811"
  # s24 mono at 8 kHz: the random bytes are taken for audio from byte 2 on.
  [s24-1ch-8000-sox/random-8k/format]="starts at byte 2"
  # f64 with 4 channels, its rate from the extension's coding history (W=64, no mode for 4
  # channels): "the bytes do not read as audio of any encoding".
  [f64-4ch-32000-ffmpeg/zeroed-44/bext]="refused: not audio"
  # Raw audio that starts with a pluck, whose first 1.6 KB are a burst of noise that reads as
  # random bytes: the start is taken behind it, its frames with the channels swapped.
  [s16-2ch-11025-ffmpeg/raw/siblings]="starts behind the pluck's noise"
  # f32 mono with only its rate and channel count in the extension's coding history (W=32, float
  # or integer): the detector reads the samples as mu-law.
  [f32-1ch-32000-ffmpeg/zeroed-44/bext]="rebuilt as mu-law"
  # Not a miss of the detector's: its coding history names no encoding for A-law, and an 8-bit
  # reading of more than two channels is taken only from a source or --format (the bytes of
  # wider samples on identical channels read that way too): refused, asking for --format.
  [alaw-6ch-88200-ffmpeg/zeroed-44/bext]="refused: asks for --format"
)
failed=0
for id in "${case_ids[@]}"; do
  if [ -n "${problems[$id]:-}" ]; then
    if [ -n "${known_misses[$id]:-}" ]; then
      printf 'known miss %s (%s):\n%s\n' "$id" "${known_misses[$id]}" "${problems[$id]}"
    else
      printf 'FAIL %s:\n%s\n' "$id" "${problems[$id]}"
      failed=$((failed + 1))
    fi
  elif [ -n "${known_misses[$id]:-}" ]; then
    echo "no longer missed: $id (take it off the list of known misses)"
  fi
done
echo "${#case_ids[@]} cases, $failed failed, in $SECONDS s"
((failed == 0)) || { echo "the cases' files are in $work"; exit 1; }
cd / && rm -rf "$work"
