#!/usr/bin/env bash
# Recordings past 4 GiB, as ffmpeg writes them (RF64, BW64, and RIFF with a JUNK chunk kept for
# ds64), repaired by `wavheader fix` and read back by ffprobe, sndfile-info and soxi:
#   - ffmpeg's RF64 written into a pipe (ds64 left at 0) comes out byte for byte as the file
#     ffmpeg writes when it can go back and finish it; a BW64 copy likewise;
#   - sparse files of 4.5 and 5 GiB (ffmpeg's header, a hole of silence, sometimes an INFO list
#     at the end) get the sizes the readers need, in their header bytes only;
#   - a RIFF file past 4 GiB without room for ds64 is declined and left as it is.
#
#   rf64_tools_test.sh WAVHEADER WORKDIR
# Exit 77 (skipped) when a tool is missing; scripts/install-deps.sh test installs them.
set -uo pipefail
wavheader=$1
work=$2
# shellcheck source=tests/roundtrip/tool_helpers.sh
source "$(dirname "$0")/tool_helpers.sh"
for tool in ffmpeg ffprobe soxi sndfile-info truncate cmp; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

le64() {  # the 8 bytes of a little-endian 64-bit value, for printf %b
  local out="" i
  for ((i = 0; i < 8; i++)); do out+=$(printf '\\x%02x' $((($1 >> (8 * i)) & 255))); done
  echo "$out"
}
put_le64() {  # FILE OFFSET VALUE
  printf '%b' "$(le64 "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

sine=(-hide_banner -loglevel error -f lavfi -i sine=f=440:d=2:r=8000)
ffmpeg "${sine[@]}" -rf64 always finished.wav                 # RF64, ds64 filled in
ffmpeg "${sine[@]}" -rf64 always -f wav pipe:1 >piped.wav      # RF64, ds64 all 0
cp piped.wav cut-off.wav                                       # its header, kept as written
ffmpeg "${sine[@]}" -rf64 auto -f wav pipe:1 >auto-piped.wav   # RIFF with JUNK kept for ds64
ffmpeg "${sine[@]}" plain.wav                                  # RIFF, no room
readonly header_bytes=114                                      # ffmpeg's header, up to the data

# ---- The 2-second files ------------------------------------------------------------------------
expect "sndfile-info frames of the piped file" "$(frames piped.wav)" 0
out=$("$wavheader" check piped.wav)
expect "check of the piped file" "$out" \
  "piped.wav: RIFF size 0 -> 32106, data size 0 -> 32000, sample count 0 -> 16000"
"$wavheader" fix piped.wav >/dev/null || fail "fix of the piped file"
cmp -s piped.wav finished.wav || fail "the piped file is not the finished one"
expect "soxi -s" "$(soxi -s piped.wav)" 16000
expect "sndfile-info frames" "$(frames piped.wav)" 16000
expect "a finished RF64 file" "$("$wavheader" check finished.wav)" "finished.wav: ok"
cp finished.wav kept.wav && "$wavheader" fix kept.wav >/dev/null
cmp -s kept.wav finished.wav || fail "fix changed a finished RF64 file"

# BW64: the same layout under another name.
for f in finished piped; do cp $f.wav $f-bw64.wav; printf BW64 | dd of=$f-bw64.wav conv=notrunc status=none; done
put_le64 piped-bw64.wav 20 0; put_le64 piped-bw64.wav 28 0; put_le64 piped-bw64.wav 36 0
"$wavheader" fix piped-bw64.wav >/dev/null || fail "fix of the BW64 file"
cmp -s piped-bw64.wav finished-bw64.wav || fail "the BW64 file is not the finished one"
expect "ffprobe samples of BW64" "$(samples piped-bw64.wav)" 16000

# ---- Sparse files past 4 GiB -----------------------------------------------------------------
# The finished file's header with the sizes a file of SIZE bytes holds, as ffmpeg finishes it.
finished_header() {  # SIZE DATA_SIZE -> finished-header.bin
  head -c $header_bytes finished.wav >finished-header.bin
  put_le64 finished-header.bin 20 $(($1 - 8))
  put_le64 finished-header.bin 28 "$2"
  put_le64 finished-header.bin 36 $(($2 / 2))
}
check_long() {  # NAME FILE DATA_SIZE: header bytes and readers after the repair
  local size
  size=$(size_of "$2")
  finished_header "$size" "$3"
  cmp -s -n $header_bytes "$2" finished-header.bin || fail "$1: header is not the one ffmpeg finishes"
  expect "$1: ffprobe samples" "$(samples "$2")" $(($3 / 2))
  expect "$1: sndfile-info frames" "$(frames "$2")" $(($3 / 2))
}

# 5 GiB of RF64 written into a pipe and cut off.
head -c $header_bytes cut-off.wav >long.wav && truncate -s 5G long.wav
"$wavheader" fix long.wav >/dev/null || fail "fix of the 5 GiB RF64 file"
check_long "5 GiB RF64" long.wav $((5 * 1024 ** 3 - header_bytes))
expect "5 GiB RF64 length" "$(size_of long.wav)" $((5 * 1024 ** 3))

# The same with an INFO list behind the audio, ending the file.
head -c $header_bytes cut-off.wav >tagged.wav && truncate -s 5G tagged.wav
printf 'LIST\x1a\x00\x00\x00INFOINAM\x0e\x00\x00\x00R\xc3\xa9union du 3\x00' >>tagged.wav
"$wavheader" fix tagged.wav >/dev/null || fail "fix of the tagged 5 GiB RF64 file"
check_long "5 GiB RF64 with INFO" tagged.wav $((5 * 1024 ** 3 - header_bytes))
expect "5 GiB RF64 title" "$(title tagged.wav)" "Réunion du 3"

# A finished header whose RIFF chunk is whole as stated, then a hole: zero bytes behind whole
# chunks are no audio, however many (a recorder that made its file large beforehand).
cp finished.wav padded.wav && truncate -s 5G padded.wav
expect "a finished RF64 file with 5 GiB of zero bytes behind" "$("$wavheader" check padded.wav)" \
  "padded.wav: ok"

# 4.5 GiB of RIFF with a JUNK chunk kept for ds64, cut off: becomes RF64.
head -c $header_bytes auto-piped.wav >promoted.wav && truncate -s 4608M promoted.wav
"$wavheader" fix promoted.wav >/dev/null || fail "fix of the 4.5 GiB RIFF file with room"
check_long "4.5 GiB promoted" promoted.wav $((4608 * 1024 ** 2 - header_bytes))
"$wavheader" fix promoted.wav >/dev/null && head -c 4096 promoted.wav >again.bin
cmp -s -n $header_bytes again.bin finished-header.bin || fail "a second fix changed the promoted file"

# 4.5 GiB of RIFF without that room: declined, not a byte written.
head -c 78 plain.wav >noroom.wav && truncate -s 4608M noroom.wav
head -c 4096 noroom.wav >noroom-before.bin
"$wavheader" fix noroom.wav >/dev/null 2>err.txt
expect "fix of a RIFF file past 4 GiB without room: exit" "$?" 2
grep -q "ne peut être corrigé sur place" err.txt || fail "no room: message '$(cat err.txt)'"
head -c 4096 noroom.wav | cmp -s - noroom-before.bin || fail "no room: the header was written"
expect "no room: length" "$(size_of noroom.wav)" $((4608 * 1024 ** 2))

rm -f long.wav tagged.wav padded.wav promoted.wav noroom.wav
((failures == 0)) && echo "RF64, BW64 and long RIFF files repaired as their writer finishes them"
exit $((failures > 0))
