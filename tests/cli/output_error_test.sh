#!/usr/bin/env bash
# When standard output can no longer be written, `wavheader fix` starts no new file, finishes
# the files under way (both size fields, never one) and syncs them, and exits 2: quietly when
# the reader went away (a closed pipe, as in `| head`), with one line on standard error for any
# other write error (a full disk). A preloaded shim logs the syncs.
#
#   output_error_test.sh WAVHEADER SHIM WORKDIR
set -uo pipefail
wavheader=$1 shim=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

recording() {  # RIFF_SIZE DATA_SIZE: a 1,000-byte recording with these size fields (as \x bytes)
  printf "RIFF$1WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data$2"
  head -c 956 /dev/zero | tr '\0' '\200'
}
recording '\0\0\0\0' '\0\0\0\0' >damaged.ref
recording '\xe0\x03\0\0' '\xbc\x03\0\0' >repaired.ref
damaged_sum=$(cksum <damaged.ref) repaired_sum=$(cksum <repaired.ref)  # "CRC SIZE"

# 800 damaged recordings, far more output than a pipe holds, so the reader leaves mid-run.
folders=(tree/first-folder-of-recordings tree/second-folder-of-recordings tree/third-folder-of-recordings
         tree/fourth-folder-of-recordings)
damage() {  # new files each time: a file truncated and written again costs a flush on some systems
  rm -rf tree && mkdir -p "${folders[@]}"
  for folder in "${folders[@]}"; do tee "$folder"/recording-{100..299}.wav <damaged.ref >/dev/null; done
}
# Every file is untouched or repaired whole; `count` is how many are repaired.
repaired() {
  local crc size file
  count=0
  while read -r crc size file; do
    if [ "$crc $size" = "$repaired_sum" ]; then
      count=$((count + 1))
    elif [ "$crc $size" != "$damaged_sum" ]; then
      fail "$file is neither untouched nor repaired whole"
    fi
  done < <(cksum tree/*/*.wav)
}

damage
rm -f sync.log
LD_PRELOAD=$shim SYNC_LOG=$PWD/sync.log "$wavheader" fix -r -j 2 tree 2>err.txt | head -3 >head.txt
status=${PIPESTATUS[0]}
[ "$status" = 2 ] || fail "closed pipe: exit $status, expected 2"
[ ! -s err.txt ] || fail "closed pipe: stderr '$(cat err.txt)', expected nothing"
[ "$(wc -l <head.txt)" = 3 ] || fail "closed pipe: head got '$(cat head.txt)'"
repaired
((count > 0 && count < 800)) || fail "closed pipe: $count of 800 files repaired: did it stop?"
[ -s sync.log ] || fail "closed pipe: the repaired files were not synced"

damage
rm -f sync.log
LD_PRELOAD=$shim SYNC_LOG=$PWD/sync.log "$wavheader" fix -r -j 2 tree >/dev/full 2>err.txt
status=$?
[ "$status" = 2 ] || fail "full disk: exit $status, expected 2"
[ "$(cat err.txt)" = "wavheader: standard output: write error" ] || fail "full disk: stderr '$(cat err.txt)'"
repaired
((count > 0 && count < 800)) || fail "full disk: $count of 800 files repaired: did it stop?"
[ -s sync.log ] || fail "full disk: the repaired files were not synced"

# A listing stops as quietly.
"$wavheader" check -r --json tree 2>err.txt | head -1 >/dev/null
status=${PIPESTATUS[0]}
[ "$status" = 2 ] || fail "check into a closed pipe: exit $status, expected 2"
[ ! -s err.txt ] || fail "check into a closed pipe: stderr '$(cat err.txt)'"

((failures == 0)) && echo "output errors handled as expected"
exit $((failures > 0))
