#!/usr/bin/env bash
# library_demo (a C program over wavheader.h and the library alone) run as a process on files
# it damages itself, its output judged against written expectations.
#
#   library_demo_test.sh [--hold-open PROGRAM] [--hold-lock PROGRAM] RUNNER DEMO WORK
#
# RUNNER starts the Windows programs (scripts/wine-run.sh), or is "" to start them directly.
# DEMO is the demo built against whatever is tested: the build tree, the Debian package, the DLL.
# WORK is a folder of this run's own, made anew.
# A file held by another program is held by these while the folder walk runs; each is started as
# `PROGRAM FILE RELEASE`, prints "held" once it holds FILE and lets go when RELEASE exists:
#   --hold-open  a program holding FILE open for writing (default: this shell, through >>)
#   --hold-lock  another repairer, holding FILE's advisory lock (default: flock(1), shared: a
#                repair's lock must be exclusive to be refused it)
#
# Judged: check, fix --dry-run and fix on a healthy file, each size field at 0, a recording cut
# off mid-way, sizes that claim more than was written, and no RIFF file at all (statuses and
# sizes; what was written and what was not, byte for byte; the modification time); the exit
# status when a call cannot run; a folder's walk (its order, too recent, open for writing,
# locked, --keep-mtime, --dry-run).
set -uo pipefail

hold_open_program="" hold_lock_program=""
while [ $# -gt 3 ]; do
  case $1 in
    --hold-open) hold_open_program=$(realpath "$2"); shift 2 ;;
    --hold-lock) hold_lock_program=$(realpath "$2"); shift 2 ;;
    *) break ;;
  esac
done
[ $# -eq 3 ] || { echo "usage: $0 [--hold-open PROGRAM] [--hold-lock PROGRAM] RUNNER DEMO WORK" >&2; exit 2; }
runner=$1 demo=$(realpath "$2") work=$3
[ -z "$runner" ] || runner=$(realpath "$runner")

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# ---- fixtures -------------------------------------------------------------------------------

le32() {  # le32 VALUE: four bytes, least significant first
  local v=$1
  # shellcheck disable=SC2059 # the format is the four bytes, as octal escapes
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255)))"
}

# wave FILE AUDIO_BYTES RIFF_SIZE DATA_SIZE: a 16-bit mono 8 kHz PCM wave, its two size fields
# as given, and AUDIO_BYTES of sound behind its 44 bytes of header.
wave() {
  {
    printf 'RIFF'; le32 "$3"; printf 'WAVEfmt '; le32 16
    printf '\001\000\001\000'; le32 8000; le32 16000; printf '\002\000\020\000'
    printf 'data'; le32 "$4"
    yes 'a recorded sound ' | head -c "$2"
  } >"$1"
}

healthy() { wave "$1" "$2" $((36 + $2)) "$2"; }

old_time="2020-01-02 03:04:05"
age() { touch -d "$old_time" "$@"; }
mtime() { stat -c %y "$1"; }

# ---- running the demo -----------------------------------------------------------------------

# demo ARGUMENT...: runs the demo; leaves its exit status in $status, its lines (without the
# version line, paths with "/") in out, its errors in err.
demo() {
  if [ -n "$runner" ]; then "$runner" "$demo" "$@" >out.raw 2>err; else "$demo" "$@" >out.raw 2>err; fi
  status=$?
  tr -d '\r' <out.raw | sed -e '/^version /d' -e 's|\\|/|g' >out
  version=$(tr -d '\r' <out.raw | sed -n '1s/^version //p')
}

# expect_line NAME PATH STATUS SKIP BEFORE_RIFF BEFORE_DATA AFTER_RIFF AFTER_DATA OFFSET FILE_SIZE:
# the demo's line for PATH holds these fields (all but the message).
expect_line() {
  local name=$1 path=$2 wanted line
  shift 2
  wanted=$(printf '%s\t' "$path" "$@")
  wanted=${wanted%$'\t'}
  line=$(awk -F'\t' -v p="$path" '$1 == p' out | cut -f1-9)
  [ "$line" = "$wanted" ] || fail "$name: $path: got '$line', wanted '$wanted'"
}

# expect_exit NAME STATUS: the demo's exit status, and words on stderr when it is not 0.
expect_exit() {
  [ "$status" = "$2" ] || fail "$1: exit status $status, wanted $2 ($(cat err))"
  [ "$2" = 0 ] || [ -s err ] || fail "$1: exit status $2 without words on stderr"
}

# ---- one file at a time: check, fix --dry-run, fix --------------------------------------------

# name, audio bytes, RIFF size field, data size field, status of the check, sizes after the repair
# (RIFF, data). The file's size is 44 + audio bytes.
cases="healthy.wav    1600 1636    1600    ok           1636 1600
riff-0.wav     1600 0       1600    needs-repair 1636 1600
data-0.wav     1600 1636    0       needs-repair 1636 1600
cut-off.wav    1001 36      0       needs-repair 1037 1001
overlong.wav   1600 1000036 1000000 needs-repair 1636 1600"
names=$(awk '{print $1}' <<<"$cases")
mkdir -p pristine
while read -r name audio riff data _; do wave "pristine/$name" "$audio" "$riff" "$data"; done <<<"$cases"
echo "no wave here, only words" >pristine/not-riff.wav
names="$names not-riff.wav"

fresh_copies() {
  rm -rf files && cp -r pristine files && age files/*
}

# expect_each NAME STATUS_COLUMN: every case's line; STATUS_COLUMN picks the wanted status
# (check: the table's; fix: repaired for those, ok for the healthy one).
expect_each() {
  local step=$1 repaired=$2
  while read -r name audio riff data wanted after_riff after_data; do
    [ "$repaired" = yes ] && [ "$wanted" = needs-repair ] && wanted=repaired
    expect_line "$step" "files/$name" "$wanted" none "$riff" "$data" "$after_riff" "$after_data" 44 $((44 + audio))
  done <<<"$cases"
  expect_line "$step" files/not-riff.wav refused none 0 0 0 0 0 0
  grep -q "^files/not-riff.wav	.*	..*$" out || fail "$step: the refusal has no words"
}

untouched() {  # untouched STEP: every file holds its bytes and its time
  for name in $names; do
    cmp -s "pristine/$name" "files/$name" || fail "$1: files/$name was written"
    [[ "$(mtime "files/$name")" == "$old_time"* ]] || fail "$1: files/$name's time changed"
  done
}

fresh_copies
paths=$(for name in $names; do echo "files/$name"; done)
# shellcheck disable=SC2086
demo check $paths
expect_exit check 0
expect_each check no
untouched check
[ -n "$version" ] || fail "check: no version line"
[ "$(wc -l <out)" = 6 ] || fail "check: $(wc -l <out) lines for 6 files"

# shellcheck disable=SC2086
demo fix --dry-run $paths
expect_exit fix-dry-run 0
expect_each fix-dry-run no
untouched fix-dry-run

# shellcheck disable=SC2086
demo fix $paths
expect_exit fix 0
expect_each fix yes
# Only the two size fields changed: the header's other bytes and the sound are as they were.
while read -r name audio _ _ _ after_riff after_data; do
  file=files/$name
  cmp -s -n 4 "$file" "pristine/$name" || fail "fix: $file's first bytes changed"
  cmp -s <(le32 "$after_riff") <(tail -c +5 "$file" | head -c 4) || fail "fix: $file's RIFF size on disk"
  cmp -s -i 8:8 -n 32 "$file" "pristine/$name" || fail "fix: $file's format changed"
  cmp -s <(le32 "$after_data") <(tail -c +41 "$file" | head -c 4) || fail "fix: $file's data size on disk"
  cmp -s -i 44:44 "$file" "pristine/$name" || fail "fix: $file's sound changed"
  [ "$(stat -c %s "$file")" = $((44 + audio)) ] || fail "fix: $file's size changed"
done <<<"$cases"
cmp -s pristine/healthy.wav files/healthy.wav || fail "fix: the healthy file was written"
[[ "$(mtime files/healthy.wav)" == "$old_time"* ]] || fail "fix: the healthy file's time changed"
[[ "$(mtime files/data-0.wav)" != "$old_time"* ]] || fail "fix: a repair without --keep-mtime kept the time"
cmp -s pristine/not-riff.wav files/not-riff.wav || fail "fix: the refused file was written"

# shellcheck disable=SC2086
demo check $paths
expect_exit check-after-fix 0
while read -r name audio _ _ _ riff data; do
  expect_line check-after-fix "files/$name" ok none "$riff" "$data" "$riff" "$data" 44 $((44 + audio))
done <<<"$cases"

fresh_copies
demo fix --keep-mtime files/cut-off.wav
expect_exit fix-keep-mtime 0
expect_line fix-keep-mtime files/cut-off.wav repaired none 36 0 1037 1001 44 1045
[[ "$(mtime files/cut-off.wav)" == "$old_time"* ]] || fail "fix --keep-mtime: the time is now $(mtime files/cut-off.wav)"

# A file that is not there is the file's outcome, not a call that failed.
demo fix files/missing.wav
expect_exit fix-missing 0
grep -q "^files/missing.wav	error	none	" out || fail "fix-missing: got '$(cat out)'"

# A call that cannot run: a walk of a file.
demo folder files/healthy.wav
expect_exit folder-of-a-file 2
grep -q "not a folder" err || fail "folder-of-a-file: stderr '$(cat err)' lacks wh_strerror's words"

# ---- a folder's walk ------------------------------------------------------------------------

rm -rf walk && mkdir -p walk/sub
wave walk/old.wav 1600 1636 0
wave walk/fresh.wav 1600 1636 0
wave walk/sub/deep.WAV 1600 0 1600
wave walk/notes.txt 1600 1636 0
age walk/old.wav walk/sub/deep.WAV walk/notes.txt
cp -r walk walk.before

walk_order() {  # walk_order STEP PATH...: the walk reported these files, in this order
  local step=$1
  shift
  [ "$(cut -f1 out)" = "$(printf '%s\n' "$@")" ] || fail "$step: walked $(cut -f1 out | tr '\n' ' ')"
}

demo folder --min-age 30 --dry-run walk
expect_exit walk-dry-run 0
walk_order walk-dry-run walk/fresh.wav walk/old.wav walk/sub/deep.WAV
expect_line walk-dry-run walk/old.wav needs-repair none 1636 0 1636 1600 44 1644
expect_line walk-dry-run walk/sub/deep.WAV needs-repair none 0 1600 1636 1600 44 1644
expect_line walk-dry-run walk/fresh.wav skipped too-recent 0 0 0 0 0 0
diff -r walk.before walk >/dev/null || fail "walk-dry-run: a file was written"

demo folder --min-age 30 --keep-mtime walk
expect_exit walk 0
walk_order walk walk/fresh.wav walk/old.wav walk/sub/deep.WAV
expect_line walk walk/old.wav repaired none 1636 0 1636 1600 44 1644
expect_line walk walk/sub/deep.WAV repaired none 0 1600 1636 1600 44 1644
expect_line walk walk/fresh.wav skipped too-recent 0 0 0 0 0 0
grep -q "^walk/fresh.wav	skipped	too-recent	.*	..*$" out || fail "walk: the skip has no words"
cmp -s walk.before/fresh.wav walk/fresh.wav || fail "walk: the fresh file was written"
cmp -s walk.before/notes.txt walk/notes.txt || fail "walk: a file not named as a recording was written"
for file in walk/old.wav walk/sub/deep.WAV; do
  [[ "$(mtime $file)" == "$old_time"* ]] || fail "walk --keep-mtime: $file's time is now $(mtime $file)"
done

demo folder --min-age 0 walk
expect_exit walk-min-age-0 0
expect_line walk-min-age-0 walk/fresh.wav repaired none 1636 0 1636 1600 44 1644
expect_line walk-min-age-0 walk/old.wav ok none 1636 1600 1636 1600 44 1644

# ---- files another program holds ------------------------------------------------------------

# hold KIND FILE: starts the holder of KIND for FILE in the background, and waits until it holds.
hold() {
  local kind=$1 file=$2 program
  program=$([ "$kind" = open ] && echo "$hold_open_program" || echo "$hold_lock_program")
  if [ -n "$program" ]; then
    if [ -n "$runner" ]; then "$runner" "$program" "$file" release >"held-$kind" 2>&1 &
    else "$program" "$file" release >"held-$kind" 2>&1 & fi
  elif [ "$kind" = open ]; then
    (exec 3>>"$file"; echo held >"held-$kind"; while [ ! -e release ]; do sleep 0.05; done) &
  else
    flock -s -n "$file" sh -c 'echo held; while [ ! -e release ]; do sleep 0.05; done' >"held-$kind" 2>&1 &
  fi
  for _ in $(seq 1 600); do grep -q held "held-$kind" 2>/dev/null && return 0; sleep 0.05; done
  fail "the $kind holder did not hold $file: $(cat "held-$kind")"
  return 1
}

rm -rf held release && mkdir held
wave held/free.wav 1600 1636 0
wave held/open.wav 1600 1636 0
wave held/locked.wav 1600 1636 0
age held/*
cp -r held held.before
if hold open held/open.wav && hold lock held/locked.wav; then
  demo folder --min-age 30 held
  expect_exit held 0
  expect_line held held/open.wav skipped open-for-writing 0 0 0 0 0 0
  expect_line held held/locked.wav skipped locked 0 0 0 0 0 0
  expect_line held held/free.wav repaired none 1636 0 1636 1600 44 1644
  cmp -s held.before/open.wav held/open.wav || fail "held: the file open for writing was written"
  cmp -s held.before/locked.wav held/locked.wav || fail "held: the locked file was written"
fi
touch release
wait
demo folder --min-age 30 held
expect_exit held-let-go 0
expect_line held-let-go held/open.wav repaired none 1636 0 1636 1600 44 1644
expect_line held-let-go held/locked.wav repaired none 1636 0 1636 1600 44 1644

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "library_demo $version: every case as expected"
