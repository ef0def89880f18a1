#!/usr/bin/env bash
# A rebuild in place against a repair of the same recording, in one run:
#   - `wavheader rebuild --rate R` of a recording whose first 44 bytes are zeroed, against
#     `wavheader fix` of the same recording with both size fields zeroed, in REBUILD_ROUNDS
#     (default 21) alternating rounds, whole processes; between rounds, untimed, the rebuild is
#     undone and the repair's fields zeroed again. Both read the file's start and its last MiB
#     and sync before they report; the rebuild also reads the audio detector's window, writes and
#     syncs its undo file and the folder that holds it.
# Writes build-bench/rebuild.md. bench/run.sh runs it; it also runs alone: bench/rebuild.sh
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh bench
rounds=${REBUILD_ROUNDS:-21}
build=$root/build-bench
results=$build/rebuild.md
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAVHEADER_BENCH=ON \
        -DWAVHEADER_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j 2 --target wavheader
wavheader=$build/cli/wavheader
source "$root/bench/numbers.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wavheader-rebuild.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# Each in a folder of its own: a rebuild asks the files beside its own for their format.
mkdir "$scratch/rebuild" "$scratch/fix"
# Six minutes of a stereo chord at 48 kHz: 66 MiB of real sound for the detector to read.
sox -n -r 48000 -c 2 -b 16 "$scratch/take.wav" synth 350 sine 220 sine 330 tremolo 3 40
size=$(stat -c %s "$scratch/take.wav")
zero_header() { dd if=/dev/zero of="$1" bs=44 count=1 conv=notrunc status=none; }
zero_sizes() {
  printf '\0\0\0\0' | dd of="$1" bs=1 seek=4 conv=notrunc status=none
  printf '\0\0\0\0' | dd of="$1" bs=1 seek=40 conv=notrunc status=none
}
cp "$scratch/take.wav" "$scratch/rebuild/take.wav"
cp "$scratch/take.wav" "$scratch/fix/take.wav"
zero_header "$scratch/rebuild/take.wav"
zero_sizes "$scratch/fix/take.wav"

us_of() {  # us_of COMMAND...: wall time in microseconds, from bash's clock
  local start end
  start=${EPOCHREALTIME/./}
  "$@" >/dev/null
  end=${EPOCHREALTIME/./}
  echo $((end - start))
}
rebuild_times=() fix_times=() ratios=()
for ((round = 0; round < rounds; round++)); do
  r=$(us_of "$wavheader" rebuild --rate 48000 "$scratch/rebuild/take.wav")
  f=$(us_of "$wavheader" fix "$scratch/fix/take.wav")
  "$wavheader" rebuild --undo "$scratch/rebuild/take.wav" >/dev/null
  zero_sizes "$scratch/fix/take.wav"
  rebuild_times+=("$r") fix_times+=("$f") ratios+=("$(calc "$r / $f" 3)")
done
rebuild_us=$(median "${rebuild_times[@]}")
fix_us=$(median "${fix_times[@]}")
ratio=$(calc "$(median "${ratios[@]}")" 2)
echo "rebuild: $rebuild_us us, fix: $fix_us us (median ratio $ratio)"
{
  echo "| Measure | Result |"
  echo "| --- | --- |"
  echo "| \`wavheader rebuild\` in place of a $(calc "$size / 1048576" 0) MiB recording (first 44 bytes zeroed) \
against \`wavheader fix\` of the same recording (sizes zeroed), whole processes | **${ratio}x** \
($(calc "$rebuild_us / 1000" 2) ms against $(calc "$fix_us / 1000" 2) ms; median of $rounds alternating rounds) |"
} >"$results"
cat "$results"
