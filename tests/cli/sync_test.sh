#!/usr/bin/env bash
# `wavheader fix` makes its repairs durable before it exits, through the descriptors that wrote
# them: a few repaired files are synced each, more than 16 by one sync of each file system they
# are on (through a descriptor of one of them), also a file whose repair stopped after its RIFF
# size; under a low limit on open files, fewer are held and every file is still repaired; a
# failing sync is an error (exit 2). check, header, format and fix --dry-run never
# sync. A preloaded shim logs each sync with the file it reached, fails syncs, and grows a file
# under its repair.
#
#   sync_test.sh WAVHEADER SHIM WORKDIR
set -uo pipefail
wavheader=$1 shim=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
# Sanitizer builds want their runtime first; the shim only adds a few functions.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A 1,000-byte recording with both size fields 0, made once; each run gets fresh copies.
{ printf 'RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0'
  printf 'data\0\0\0\0'; head -c 956 /dev/zero | tr '\0' '\200'; } >damaged.bin
damaged() {  # FILE...: copies of it
  tee "$@" <damaged.bin >/dev/null
}
synced() {  # the sync log on one line, each DEV:INODE as the name of the file here that has it
  declare -A names
  local id name call
  while read -r id name; do names[$id]=$name; done < <(find . -type f -printf '%D:%i %P\n')
  while read -r call id; do
    printf '%s ' "$call" ${id:+"${names[$id]:-another file}"}
  done < <(cat sync.log 2>/dev/null)
}
wrap=()  # a command that starts wavheader, for a row that needs one
run() {  # EXPECTED_STATUS EXPECTED_SYNCS ARGS...: runs wavheader under the shim
  local status=$1 log=$2
  shift 2
  rm -f sync.log
  LD_PRELOAD=$shim SYNC_LOG=$PWD/sync.log "${wrap[@]}" "$wavheader" "$@" >out.txt 2>err.txt
  local got=$?
  [ "$got" = "$status" ] || fail "$*: exit $got, expected $status ($(cat err.txt))"
  [ "$(synced)" = "$log" ] || fail "$*: syncs '$(synced)', expected '$log'"
}

damaged a.wav b.wav c.wav
run 1 "" check a.wav b.wav
run 0 "" fix --dry-run a.wav b.wav
run 0 "" header a.wav
run 0 "" format a.wav
run 0 "fdatasync a.wav fdatasync b.wav fdatasync c.wav " fix a.wav b.wav c.wav  # each synced
run 0 "" check a.wav b.wav c.wav                                                # and repaired

# A fix that stops at a file without a data chunk has written its RIFF size: that one is synced.
printf 'RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0' >n.wav
run 2 "fdatasync n.wav " fix n.wav
run 2 "" fix --dry-run n.wav

# A file that grows while it is repaired (still being recorded) is declined before any write.
damaged g.wav
GROW_FILE=$PWD/g.wav run 2 "" fix g.wav
[ ! -s out.txt ] || fail "growing file: stdout '$(cat out.txt)'"
grep -qx "wavheader: g.wav: La taille du fichier a changé pendant la correction (enregistrement ou copie en cours ?) : taille des données non corrigée. Relancez la correction une fois l'écriture finie." err.txt || \
  fail "growing file: stderr '$(cat err.txt)'"
damaged g.expected
cmp -s -n 1000 g.wav g.expected || fail "growing file: its first 1000 bytes were written"

many=()
for ((i = 0; i < 17; i++)); do many+=(m$i.wav); done
damaged "${many[@]}"
run 0 "syncfs m0.wav " fix "${many[@]}"   # past 16 files: one sync of their file system
run 0 "" check "${many[@]}"

# Descriptors held for the sync stay within a low limit on open files, with many jobs.
mkdir big
damaged big/f{100..299}.wav
wrap=(bash -c 'ulimit -n 64 && exec "$@"' limited)
run 0 "syncfs big/f100.wav " fix -r -j 16 big
wrap=()
run 0 "" check -r big

# A limit of 18 open files, as a user's ulimit may set: the sync holds no more repaired files
# than the limit leaves room for, beside the standard streams, the files in flight, and the
# descriptors the parent left open (3 to 9 in the last run). One job, two, a walk.
mkdir low
low=()
for ((i = 0; i < 20; i++)); do low+=(low/l$i.wav); done
fds=""
limited() {  # ARGS...: fix the 20 files damaged, under the limit; then all are repaired
  damaged "${low[@]}"
  wrap=(bash -c "ulimit -n 18 && exec \"\$@\" $fds" limited)
  run 0 "syncfs ${low[0]} " fix "$@"
  wrap=()
  run 0 "" check "${low[@]}"
}
limited "${low[@]}"
limited -j 2 "${low[@]}"
limited -r low
limited -j 2 -r low
fds='3<. 4<. 5<. 6<. 7<. 8<. 9<.' limited -j 2 "${low[@]}"

damaged d.wav
SYNC_FAIL=1 run 2 "fdatasync d.wav " fix d.wav
grep -qx "wavheader: d.wav: I/O error 5 (its repair may not be on disk)" err.txt || \
  fail "failing sync: stderr '$(cat err.txt)'"
damaged "${many[@]}"
SYNC_FAIL=1 run 2 "syncfs m0.wav " fix "${many[@]}"
grep -qx "wavheader: m0.wav: I/O error 5 (its repair may not be on disk)" err.txt || \
  fail "failing file system sync: stderr '$(cat err.txt)'"

((failures == 0)) && echo "syncs as expected"
exit $((failures > 0))
