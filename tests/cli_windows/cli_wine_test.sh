#!/usr/bin/env bash
# wavheader.exe run as a process under Wine.
#
#   cli_wine_test.sh same_as_linux|windows WINE_RUN WAVHEADER_EXE MAKE_FILES_EXE HOLD_FILE_EXE \
#                    LINUX_WAVHEADER WORK
#
# same_as_linux: the commands of the Linux tests (header, format, check, fix, --dry-run, --json,
#   -r, -j, errors) on the same files, run by wavheader.exe and by the Linux build's wavheader
#   in two copies of one tree: the same exit status, byte for byte the same output, and the
#   same bytes in every file afterwards. Skipped (77) without the Linux wavheader.
# windows: what Linux has no counterpart of, against written expectations: names in UTF-16
#   (é, ü, Chinese, an emoji), paths past MAX_PATH, //?/ paths, names ending in a dot or a
#   space, walked paths joined with "\", the read-only attribute, a file another program holds
#   without sharing it, a reader that goes away.
set -uo pipefail
part=$1 wine_run=$2 exe=$3 make_files=$4 hold_file=$5 linux=$6 work=$7
# The programs run from other folders than this one.
wine_run=$(realpath "$wine_run") exe=$(realpath "$exe") make_files=$(realpath "$make_files")
hold_file=$(realpath "$hold_file")
[ -z "$linux" ] || linux=$(realpath "$linux")

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

win() { "$wine_run" "$exe" "$@"; }

rm -rf "$work"
mkdir -p "$work"
# Some fifty layouts, written by the fuzzers' seed maker: sound, damaged, RF64, refused.
"$wine_run" "$make_files" "$(cd "$work" && pwd)/made" >/dev/null || { echo "the fixture files could not be made"; exit 1; }
corpus=$work/made/files
[ -f "$corpus/plain.wav" ] || { echo "no fixture files in $corpus"; exit 1; }

# Runs "$@" (a command and its arguments) in folder $1; leaves status, out and err in $2.*.
run_in() {
  local folder=$1 result=$2
  shift 2
  (cd "$folder" && "$@" >"$result.out" 2>"$result.err" </dev/null)
  echo $? >"$result.status"
}

# Whether two files hold the same bytes. Sparse files of gigabytes are compared by their size
# and the MiB at each end: a repair writes nothing else, and reading them whole takes long.
same_bytes() {
  local a=$1 b=$2 size
  size=$(stat -c %s "$a")
  [ "$size" = "$(stat -c %s "$b")" ] || return 1
  if [ "$size" -le $((64 << 20)) ]; then
    cmp -s "$a" "$b"
  else
    cmp -s -n $((1 << 20)) "$a" "$b" &&
      cmp -s <(tail -c $((1 << 20)) "$a") <(tail -c $((1 << 20)) "$b")
  fi
}

# Every file of tree $1 has the same bytes in tree $2, and no file is missing.
same_tree() {
  local a=$1 b=$2 name ok=0
  [ "$(cd "$a" && find . | sort)" = "$(cd "$b" && find . | sort)" ] || { echo "  the trees hold other names"; return 1; }
  while IFS= read -r -d '' name; do
    same_bytes "$a/$name" "$b/$name" || { echo "  $name differs"; ok=1; }
  done < <(cd "$a" && find . -type f -print0)
  return $ok
}

# ---- same_as_linux ------------------------------------------------------------------------

# The tree both programs work on: every layout of the corpus, names in several scripts, a folder
# in a folder, and a name that is no recording's; apart, files past 2 and 4 GiB (sparse), which
# the listings read slowly (both programs alike), and check and fix quickly.
make_tree() {
  local tree=$1
  mkdir -p "$tree/rec/names" "$tree/big" "$tree/other/deeper"
  cp "$corpus"/*.wav "$tree/rec/"
  for name in "été" "Müller ü" "会议记录" "🎙 mémo"; do cp "$corpus/plain-both-0.wav" "$tree/rec/names/$name.wav"; done
  cp "$corpus/info-data-0.wav" "$tree/other/deeper/Nested.WAV"
  echo "not a recording" >"$tree/other/notes.txt"
  # 3 GiB behind a cut-off recording's header: sizes past the 2 GiB of a signed 32-bit number.
  cp "$corpus/plain-both-0.wav" "$tree/big/three-gib.wav"
  truncate -s 3G "$tree/big/three-gib.wav"
  # 5 GiB of RF64 whose ds64 was left at zero.
  cp "$corpus/rf64-ds64-zero.wav" "$tree/big/five-gib.rf64"
  truncate -s 5G "$tree/big/five-gib.rf64"
  # A RIFF file grown past 4 GiB with a JUNK chunk kept for ds64: made RF64 in place.
  {
    printf 'RIFF\0\0\0\0WAVEJUNK\x1c\0\0\0'
    head -c 28 /dev/zero
    printf 'fmt \x10\0\0\0\x01\0\x02\0\x80\xbb\0\0\0\xee\x02\0\x04\0\x10\0data\0\0\0\0'
  } >"$tree/big/grown.wav"
  truncate -s 5G "$tree/big/grown.wav"
}

# same NAME SEPARATORS ARGUMENT...: both programs in fresh copies of the tree. With SEPARATORS
# "backslash", the Windows output's "\" (in JSON "\\") reads as "/" before the comparison, and
# must have been there.
same() {
  local name=$1 separators=$2
  shift 2
  local case_dir=$work/cases/$name
  mkdir -p "$case_dir"
  cp -a --sparse=always "$work/tree" "$case_dir/linux"
  cp -a --sparse=always "$work/tree" "$case_dir/windows"
  run_in "$case_dir/linux" "$case_dir/l" "$linux" "$@"
  run_in "$case_dir/windows" "$case_dir/w" win "$@"
  if [ "$separators" = backslash ]; then
    grep -q '\\' "$case_dir/w.out" || fail "$name: no \"\\\" in the walked paths"
    for stream in out err; do
      sed -e 's#\\\\#/#g' -e 's#\\#/#g' "$case_dir/w.$stream" >"$case_dir/w.$stream.slashed"
      mv "$case_dir/w.$stream.slashed" "$case_dir/w.$stream"
    done
  fi
  local ok=1
  for what in status out err; do
    if ! cmp -s "$case_dir/l.$what" "$case_dir/w.$what"; then
      fail "$name: standard ${what/status/exit status} differs from Linux's"
      diff <(head -c 3000 "$case_dir/l.$what") <(head -c 3000 "$case_dir/w.$what") | head -20
      ok=0
    fi
  done
  same_tree "$case_dir/linux" "$case_dir/windows" || { fail "$name: the files differ from Linux's after the run"; ok=0; }
  # The copies of gigabytes go as soon as they are compared.
  [ $ok = 1 ] && rm -rf "$case_dir"
}

if [ "$part" = same_as_linux ]; then
  if [ -z "$linux" ] || [ ! -x "$linux" ]; then
    echo "no Linux wavheader to compare with: configure with -DWAVHEADER_LINUX_WAVHEADER=PATH (test.sh does)"
    exit 77
  fi
  make_tree "$work/tree"
  mapfile -t files < <(cd "$work/tree" && find rec -type f | LC_ALL=C sort)
  same header-each plain header "${files[@]}"
  same format-each plain format "${files[@]}"
  same check-each plain check "${files[@]}"
  same dry-run-each plain fix --dry-run "${files[@]}"
  same fix-each plain fix "${files[@]}"
  same big-check plain check big/five-gib.rf64 big/grown.wav big/three-gib.wav
  same big-fix plain fix --json -r big/
  same json-check-each plain check --json "${files[@]}"
  same json-fix-each plain fix --json "${files[@]}"
  same json-header-each plain header --json "${files[@]}"
  same json-format-each plain format --json "${files[@]}"
  same check-walk plain check -r rec/ other/
  same fix-walk-jobs plain fix -r -j 4 rec/ other/
  same json-fix-walk-jobs plain fix --json -r -j 3 rec/ other/notes.txt other/
  same header-walk-jobs plain header -r -j 2 rec/
  same dry-run-walk backslash fix --dry-run -r -j 2 .  # big/ too
  same walk-backslash backslash check -r -j 2 rec other
  same json-walk-backslash backslash fix --json -r rec
  same errors plain check rec/plain.wav missing.wav no/folder.wav rec other/notes.txt
  same errors-walk plain fix -r rec/plain.wav missing.wav other/
  same version plain --version
  same help plain --help
  same usage plain fix
  same bad-jobs plain check -j 0 rec/plain.wav
fi

# ---- windows ------------------------------------------------------------------------------

# expect NAME STATUS OUT ERR ARGUMENT...: wavheader.exe in $work/win, with exact output.
expect() {
  local name=$1 status=$2 out=$3 err=$4
  shift 4
  run_in "$work/win" "$work/result" win "$@"
  [ "$(cat "$work/result.status")" = "$status" ] || fail "$name: exit status $(cat "$work/result.status"), not $status"
  [ "$(cat "$work/result.out")" = "$out" ] || fail "$name: standard output:"$'\n'"$(cat "$work/result.out")"$'\n'"expected:"$'\n'"$out"
  [ "$(cat "$work/result.err")" = "$err" ] || fail "$name: standard error:"$'\n'"$(cat "$work/result.err")"$'\n'"expected:"$'\n'"$err"
  if grep -q $'\r' "$work/result.out" "$work/result.err"; then fail "$name: a carriage return in the output"; fi
}

unchanged() {  # unchanged NAME FILE: FILE still holds the damaged recording's bytes
  cmp -s "$corpus/plain-both-0.wav" "$2" || fail "$1: $2 was written"
}
repaired() {  # repaired NAME FILE: FILE holds the repaired recording's bytes
  cmp -s "$corpus/plain.wav" "$2" || fail "$1: $2 does not hold the repaired bytes"
}

if [ "$part" = windows ]; then
  mkdir -p "$work/win"
  cd "$work/win" || exit 1
  damaged=$corpus/plain-both-0.wav
  needs="RIFF size 0 -> 192, data size 0 -> 156"
  fixed=$'FileSize: 200\nRIFF Size: 192\nRIFF Hexa: C0000000\nOffset DATA: 44\nDATA Size: 156\nDATA Hexa: 9C000000\nINFO CHUNK Size: 0'

  # Names that the ANSI code page cannot hold arrive whole, and are printed in UTF-8.
  mkdir -p names/sub
  for name in "été" "Müller" "会议记录" "🎙 mémo"; do cp "$damaged" "names/$name.wav"; done
  cp "$damaged" "names/sub/über.wav"
  expect unicode-arguments 1 "names/été.wav: $needs
names/会议记录.wav: $needs
names/🎙 mémo.wav: $needs" "" check "names/été.wav" "names/会议记录.wav" "names/🎙 mémo.wav"
  expect unicode-json 1 '{"file":"names/会议记录.wav","status":"needs repair","file_size":200,"riff_size":{"old":0,"new":192},"data_size":{"old":0,"new":156},"data_offset":44,"info_size":0}' \
    "" check --json "names/会议记录.wav"
  # Walked: byte order of the UTF-8 names, joined with "\" as the folder was written without "/".
  expect unicode-walk 1 "names\\Müller.wav: $needs
names\\sub\\über.wav: $needs
names\\été.wav: $needs
names\\会议记录.wav: $needs
names\\🎙 mémo.wav: $needs" "5 files: 0 ok, 5 need repair, 0 errors" check -r names
  expect unicode-walk-slash 1 "names/Müller.wav: $needs
names/sub/über.wav: $needs
names/été.wav: $needs
names/会议记录.wav: $needs
names/🎙 mémo.wav: $needs" "5 files: 0 ok, 5 need repair, 0 errors" check -r names/
  expect unicode-fix 0 "$fixed" "" fix "names/🎙 mémo.wav"
  repaired unicode-fix "names/🎙 mémo.wav"

  # Past MAX_PATH (260): relative, from the drive's root, and walked.
  deep=long
  for i in $(seq 1 12); do deep=$deep/folder-with-a-long-name-$i; done
  mkdir -p "$deep"
  cp "$damaged" "$deep/relative.wav"
  cp "$damaged" "$deep/absolute.wav"
  cp "$damaged" "$deep/walked.wav"
  absolute="Z:$(pwd | tr / '\\')\\$(echo "$deep" | tr / '\\')\\absolute.wav"
  [ ${#absolute} -gt 260 ] || fail "long-path: the path is only ${#absolute} characters"
  expect long-relative 0 "$fixed" "" fix "$deep/relative.wav"
  repaired long-relative "$deep/relative.wav"
  expect long-absolute 0 "$fixed" "" fix "$absolute"
  repaired long-absolute "$deep/absolute.wav"
  walked=$(echo "$deep" | tr / '\\')
  expect long-walk 1 "$walked\\absolute.wav: ok
$walked\\relative.wav: ok
$walked\\walked.wav: $needs" "3 files: 2 ok, 1 needs repair, 0 errors" check -r long
  # The \\?\ form written with "/", past MAX_PATH: no server named "?".
  expect long-device-form 0 "$fixed" "" fix "//?/Z:$(pwd)/$deep/walked.wav"
  repaired long-device-form "$deep/walked.wav"

  # Names that end in a dot or a space, as other systems write them on sticks and shares:
  # Windows drops those characters unless the path is in its \\?\ form. "Takes." beside
  # "Takes": each file under its own name (both sizes lost in one, the RIFF size in the other)
  # and repaired in its own folder.
  mkdir -p "odd/Réunion 12.03." "odd/Notes " odd/Takes odd/Takes.
  cp "$damaged" "odd/Réunion 12.03./monday.wav"
  cp "$damaged" "odd/Notes /tuesday.wav"
  cp "$damaged" odd/Takes./take.wav
  cp "$corpus/plain-riff-0.wav" odd/Takes/take.wav
  expect dot-space-check 1 "odd\\Notes \\tuesday.wav: $needs
odd\\Réunion 12.03.\\monday.wav: $needs
odd\\Takes.\\take.wav: $needs
odd\\Takes\\take.wav: RIFF size 0 -> 192" "4 files: 0 ok, 4 need repair, 0 errors" check -r odd
  dotted="//?/Z:$(pwd)/odd/Takes./take.wav"
  expect dot-device-form 1 "$dotted: $needs" "" check "$dotted"
  # fix --json's line for a copy of the damaged recording's audio repaired at PATH, whose data
  # size was OLD.
  repaired_line() {
    printf '{"file":"%s","status":"repaired","file_size":200,"riff_size":{"old":0,"new":192},' "${1//\\/\\\\}"
    printf '"data_size":{"old":%s,"new":156},"data_offset":44,"info_size":0}' "$2"
  }
  expect dot-space-fix 0 "$(repaired_line 'odd\Notes \tuesday.wav' 0)
$(repaired_line 'odd\Réunion 12.03.\monday.wav' 0)
$(repaired_line 'odd\Takes.\take.wav' 0)
$(repaired_line 'odd\Takes\take.wav' 156)" \
    "4 files: 0 ok, 4 repaired, 0 errors" fix --json -r odd
  for file in "odd/Réunion 12.03./monday.wav" "odd/Notes /tuesday.wav" odd/Takes./take.wav odd/Takes/take.wav; do
    repaired dot-space-fix "$file"
  done
  # A file whose own name ends in a dot, beside the name Windows would make of it.
  cp "$damaged" x.wav.
  cp "$corpus/plain-riff-0.wav" x.wav
  expect dot-file 0 "$fixed" "" fix x.wav.
  repaired dot-file x.wav.
  cmp -s "$corpus/plain-riff-0.wav" x.wav || fail "dot-file: x.wav was written"

  # An empty name: what Windows itself answers for one (Linux: "I/O error 22").
  expect empty-name 2 "" "wavheader: : Invalid filename." check ""

  # The read-only attribute: nothing written, in the run time's words; reading still works.
  cp "$damaged" read-only.wav
  chmod a-w read-only.wav  # what Wine shows as FILE_ATTRIBUTE_READONLY
  expect read-only-fix 2 "" "wavheader: read-only.wav: File access denied." fix read-only.wav
  unchanged read-only-fix read-only.wav
  expect read-only-check 1 "read-only.wav: $needs" "" check read-only.wav
  chmod u+w read-only.wav

  # A file another program holds without sharing it: error 32, nothing written, and the file
  # repaired once it is let go.
  cp "$damaged" held.wav
  rm -f release held.log
  "$wine_run" "$hold_file" held.wav release >held.log 2>&1 &
  holder=$!
  for _ in $(seq 1 300); do grep -q held held.log 2>/dev/null && break; sleep 0.05; done
  if grep -q held held.log; then
    expect held-fix 2 "" "wavheader: held.wav: I/O error 32." fix held.wav
    expect held-check 2 "" "wavheader: held.wav: I/O error 32." check held.wav
    expect held-header 2 "" "wavheader: held.wav: I/O error 32." header held.wav
    touch release
    wait "$holder"
    unchanged held-fix held.wav
    expect held-then-let-go 0 "$fixed" "" fix held.wav
    repaired held-then-let-go held.wav
  else
    fail "held: the helper did not hold the file: $(cat held.log)"
    touch release
    wait "$holder"
  fi

  # A reader that goes away (`| head`): quiet, exit 2, every file started repaired whole.
  mkdir -p many
  for i in $(seq 1000 1799); do cp "$damaged" "many/r$i.wav"; done
  status=$( (win fix -r many/ 2>piped.err; echo $? >piped.status) | head -c 100 >/dev/null; cat piped.status)
  [ "$status" = 2 ] || fail "closed pipe: exit status $status, not 2"
  [ ! -s piped.err ] || fail "closed pipe: a message for a reader that went away: $(cat piped.err)"
  for file in many/*.wav; do
    cmp -s "$file" "$damaged" || cmp -s "$file" "$corpus/plain.wav" || fail "closed pipe: $file half repaired"
  done
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all passed"
