#!/usr/bin/env bash
# The benchmarks, in one command:   bench/run.sh
#
# Builds build-bench with -DWAVHEADER_BENCH=ON, makes the recordings in a scratch folder (under
# $TMPDIR, default /tmp; removed at the end), and measures:
#   1. the correction in process on recordings of 1 MiB, 64 MiB, 1 GiB and 3 GiB, and on ones
#      with markers behind the audio, cut off (1 MiB, 1 GiB) or whole (64 KiB, 1 GiB, and 1 GiB
#      with 1 MiB of zero bytes written behind it) (core_bench);
#   2. `wavheader fix -j 1` over FILES small damaged recordings in one process against bench/floor.c
#      over the same files, in ROUNDS alternating rounds (the ratio of each round, then the median);
#   3. the window, from the click on "Corriger un fichier" to the repainted labels, on 1 KiB,
#      3 GiB and 2,000,000,000 bytes (window_bench, when the window is built; its numbers are as
#      long as the 3 GiB one's);
#   4. the peak memory of `wavheader fix` on the 3 GiB and the 1 MiB recording, and on RF64
#      recordings of 5 GiB and 1 MiB (the correction in process of those is in 1.);
#   5. a plain `cp` of dense recordings of 1 MiB to 3 GiB against one `wavheader fix` of each
#      (a copy leaves the disk busy for a while);
#   6. `wavheader check` of a whole 1 GiB recording with markers and 1 MiB of zero bytes written
#      behind it (read, where a sparse file's holes are skipped unread) against the same recording
#      without them, in ZERO_ROUNDS (default 51) alternating rounds;
#   7. `wavheader check -r` over archives of up to 100,000 small recordings against find | xargs,
#      -j 2 against -j 1, and its peak memory (bench/archives.sh, which also runs alone);
#   8. `wavheader rebuild` in place against `wavheader fix` of the same recording (bench/rebuild.sh,
#      which also runs alone);
#   9. the audio detector on a headerless 3 GiB file against a 3 MiB one (bench/detector.sh, which
#      also runs alone);
#  10. the library's wh_check over 10,000 small recordings, a third whole, against the core's
#      repair::Check, in turn in one process;
#  11. Python's wavheader.check over the same files against the same C loop, in turn in one
#      process (10. and 11.: bench/library.sh, which also runs alone).
# Writes build-bench/results.md and the plots docs/bench.png and docs/bench-archives.png.
#
# Needs about 8 GiB free in the scratch folder's file system (a dense 3 GiB recording and its
# copy). ROUNDS (default 7) and FILES (default 10000) can be set in the environment.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh bench

rounds=${ROUNDS:-7}
files=${FILES:-10000}
build=$root/build-bench
results=$build/results.md
plot=$root/docs/bench.png
readonly MiB=1048576 GiB=1073741824
sizes=($MiB $((64 * MiB)) $GiB $((3 * GiB)))

# The core tests build beside the benchmarks where GoogleTest is installed (./test.sh installs it).
tests=OFF
dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q 'install ok installed' && tests=ON
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAVHEADER_BENCH=ON \
      -DWAVHEADER_BUILD_TESTS=$tests >/dev/null
targets=(wavheader core_bench floor bench_files detector_bench)
grep -q '^build bench/window_bench:' "$build/build.ninja" && targets+=(window_bench)
cmake --build "$build" -j 2 --target "${targets[@]}"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wavheader-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
free_kib=$(df -Pk "$scratch" | awk 'NR == 2 { print $4 }')
if ((free_kib < 8 * 1024 * 1024)); then
  echo "bench/run.sh: needs 8 GiB free in $scratch, has $((free_kib / 1024)) MiB" >&2
  exit 1
fi

wavheader=$build/cli/wavheader
files_tool=$build/bench/bench_files
source "$root/bench/numbers.sh"
human() {  # 1048576 -> 1 MiB
  if (($1 >= GiB)); then echo "$(($1 / GiB)) GiB"; elif (($1 >= MiB)); then echo "$(($1 / MiB)) MiB";
  else echo "$(($1 / 1024)) KiB"; fi
}

echo "== 1. the correction in process, by file size"
WAVHEADER_BENCH_DIR=$scratch "$build/bench/core_bench" --benchmark_min_time=0.2 \
  --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$scratch/core.csv" --benchmark_out_format=csv
core_us() {  # core_us BM_Name BYTES: the median real time in microseconds
  awk -F, -v want="^\"$1/bytes:$2[/_]" '
    $1 ~ want && $1 ~ /_median"$/ { t = $3; u = $5
      print (u == "ns") ? t / 1000 : (u == "ms") ? t * 1000 : (u == "s") ? t * 1e6 : t }' \
    "$scratch/core.csv"
}

echo "== 2. wavheader fix against the floor, $files files, $rounds rounds"
mkdir "$scratch/small"
"$files_tool" small "$scratch/small" "$files"
small=("$scratch"/small/*.wav)
# Times are ${EPOCHREALTIME/./}: bash's clock in microseconds, read without starting a process.
timed_run() {  # timed_run PROGRAM...: prints the wall time in microseconds
  "$files_tool" damage-small "$scratch/small" "$files"
  local start end
  start=${EPOCHREALTIME/./}
  "$@" >/dev/null
  end=${EPOCHREALTIME/./}
  "$files_tool" verify-small "$scratch/small" "$files"
  echo $((end - start))
}
wav_times=() floor_times=() ratios=()
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then
    w=$(timed_run "$wavheader" fix -j 1 "${small[@]}"); f=$(timed_run "$build/bench/floor" "${small[@]}")
  else
    f=$(timed_run "$build/bench/floor" "${small[@]}"); w=$(timed_run "$wavheader" fix -j 1 "${small[@]}")
  fi
  wav_times+=("$w") floor_times+=("$f") ratios+=("$(calc "$w / $f" 3)")
  echo "round $r: wavheader $((w / 1000)) ms, floor $((f / 1000)) ms"
done
wav_per_file=$(calc "$(median "${wav_times[@]}") / $files" 1)
floor_per_file=$(calc "$(median "${floor_times[@]}") / $files" 1)
files_ratio=$(calc "$(median "${ratios[@]}")" 2)

window_rows=""
if [ -x "$build/bench/window_bench" ]; then
  echo "== 3. the window, click to repainted labels"
  out=$(TMPDIR=$scratch QT_QPA_PLATFORM=offscreen WINDOW_BENCH_ROUNDS=1000 \
        "$build/bench/window_bench" -median 3 2>&1) || { echo "$out" >&2; exit 1; }
  echo "$out" | grep -E '^(RESULT|QINFO)|per iteration'
  line=$(echo "$out" | grep 'click to repainted labels')
  # "... 1 KiB A us, 3 GiB B us, 2000000000 bytes C us; ..."
  read -r w_small w_large w_ten < <(echo "$line" |
    sed -E 's/.*1 KiB ([0-9.]+) us, 3 GiB ([0-9.]+) us, 2000000000 bytes ([0-9.]+) us.*/\1 \2 \3/')
  w_ratio=$(calc "$w_large / $w_small" 2)
  w_same=$(calc "$w_large / $w_ten" 2)
  window_rows="| The window: click to repainted labels, 3 GiB against 1 KiB | no slower (≤ 1.05x: noise) \
| **${w_ratio}x** ($(calc "$w_large" 0) µs against $(calc "$w_small" 0) µs; median of 1000 rounds of clicks in turn) \
| $(verdict "$w_ratio <= 1.05") |
| The same, 3 GiB against 2,000,000,000 bytes (numbers as long: the file's size alone differs) \
| no slower (≤ 1.05x: noise) | **${w_same}x** ($(calc "$w_large" 0) µs against $(calc "$w_ten" 0) µs) \
| $(verdict "$w_same <= 1.05") |"
fi

echo "== 4. peak memory of wavheader fix (median of 5 runs; the figure moves by a page or so)"
max_rss() {  # the "Maximum resident set size" in KiB that /usr/bin/time -v reports
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}
peak_kib() {
  local runs=()
  for ((r = 1; r <= 5; r++)); do
    "$files_tool" damage "$1"
    runs+=("$(max_rss "$wavheader" fix "$1")")
  done
  median "${runs[@]}"
}
"$files_tool" large "$scratch/peak-1M.wav" $MiB sparse
"$files_tool" large "$scratch/peak-3G.wav" $((3 * GiB)) sparse
peak_small=$(peak_kib "$scratch/peak-1M.wav")
peak_large=$(peak_kib "$scratch/peak-3G.wav")
peak_start=$(max_rss "$wavheader" --version)
echo "1 MiB: $peak_small KiB, 3 GiB: $peak_large KiB (the program alone: $peak_start KiB)"
peak_rf64_kib() {
  local runs=()
  for ((r = 1; r <= 5; r++)); do
    "$files_tool" damage-rf64 "$1"
    runs+=("$(max_rss "$wavheader" fix "$1")")
  done
  median "${runs[@]}"
}
"$files_tool" rf64 "$scratch/peak-rf64-1M.wav" $MiB
"$files_tool" rf64 "$scratch/peak-rf64-5G.wav" $((5 * GiB))
peak_rf64_small=$(peak_rf64_kib "$scratch/peak-rf64-1M.wav")
peak_rf64_large=$(peak_rf64_kib "$scratch/peak-rf64-5G.wav")
echo "RF64 1 MiB: $peak_rf64_small KiB, 5 GiB: $peak_rf64_large KiB"

echo "== 5. a plain copy against one repair, by file size"
copy_rounds=3
declare -A copy_us repair_us
time_copy() {
  local start end
  start=${EPOCHREALTIME/./}; cp "$1" "$scratch/copy.wav"; end=${EPOCHREALTIME/./}
  rm -f "$scratch/copy.wav"
  echo $((end - start))
}
time_repair() {
  local start end
  "$files_tool" damage "$1"
  start=${EPOCHREALTIME/./}; "$wavheader" fix "$1" >/dev/null; end=${EPOCHREALTIME/./}
  echo $((end - start))
}
for size in "${sizes[@]}"; do
  dense=$scratch/dense-$size.wav
  "$files_tool" large "$dense" "$size" dense
  cps=() fixes=()
  for ((r = 1; r <= copy_rounds; r++)); do
    # A repair is a few milliseconds of process start-up, which varies more: three per copy.
    if ((r % 2)); then
      cps+=("$(time_copy "$dense")")
      for k in 1 2 3; do fixes+=("$(time_repair "$dense")"); done
    else
      for k in 1 2 3; do fixes+=("$(time_repair "$dense")"); done
      cps+=("$(time_copy "$dense")")
    fi
  done
  rm -f "$dense"
  copy_us[$size]=$(median "${cps[@]}")
  repair_us[$size]=$(median "${fixes[@]}")
  echo "$(human "$size"): cp ${copy_us[$size]} us, wavheader fix ${repair_us[$size]} us"
done

echo "== 6. check of a whole recording with zero bytes behind it, against one without"
zero_rounds=${ZERO_ROUNDS:-51}
"$files_tool" markers "$scratch/zero-tail.wav" $GiB $MiB
"$files_tool" markers "$scratch/no-tail.wav" $GiB 0
# Measured only where the zero bytes take room: a file system that keeps written zeros as a hole
# would let the look skip them unread.
if (($(stat -c '%b * %B' "$scratch/zero-tail.wav") < MiB)); then
  echo "bench/run.sh: the zero bytes behind zero-tail.wav were stored as a hole" >&2
  exit 1
fi
for f in zero-tail no-tail; do  # both sound: a check that found a repair would be timed on another path
  "$wavheader" check "$scratch/$f.wav" >/dev/null || { echo "bench/run.sh: $f.wav needs repair" >&2; exit 1; }
done
time_check() {  # FILE: the wall time of one `wavheader check` in microseconds
  local start end
  start=${EPOCHREALTIME/./}; "$wavheader" check "$1" >/dev/null; end=${EPOCHREALTIME/./}
  echo $((end - start))
}
tail_checks=() plain_checks=() tail_ratios=()
for ((r = 1; r <= zero_rounds; r++)); do
  if ((r % 2)); then
    t=$(time_check "$scratch/zero-tail.wav"); p=$(time_check "$scratch/no-tail.wav")
  else
    p=$(time_check "$scratch/no-tail.wav"); t=$(time_check "$scratch/zero-tail.wav")
  fi
  tail_checks+=("$t") plain_checks+=("$p") tail_ratios+=("$(calc "$t / $p" 3)")
done
tail_us=$(median "${tail_checks[@]}") plain_us=$(median "${plain_checks[@]}")
tail_ratio=$(calc "$(median "${tail_ratios[@]}")" 2)
echo "with 1 MiB of zero bytes behind: $tail_us us, without: $plain_us us (ratio $tail_ratio)"
rm -f "$scratch/zero-tail.wav" "$scratch/no-tail.wav"

echo "== results"
flat_small=$(core_us BM_RepairCutOff $MiB)
flat_large=$(core_us BM_RepairCutOff $((3 * GiB)))
flat_ratio=$(calc "$flat_large / $flat_small" 2)
copy_ratio=$(calc "${copy_us[$GiB]} / ${repair_us[$GiB]}" 0)
rf64_small=$(core_us BM_RepairRf64 $MiB)
rf64_large=$(core_us BM_RepairRf64 $((5 * GiB)))
rf64_ratio=$(calc "$rf64_large / $rf64_small" 2)
# Markers behind the audio and both sizes lost: the searches read the last MiB whatever the size.
markers_small=$(core_us BM_RepairMarkersLost $MiB)
markers_large=$(core_us BM_RepairMarkersLost $GiB)
markers_ratio=$(calc "$markers_large / $markers_small" 2)
# The same file whole: its sizes settle it, so no search may read that MiB.
whole_small=$(core_us BM_RepairMarkersIntact 65536)
whole_large=$(core_us BM_RepairMarkersIntact $GiB)
whole_ratio=$(calc "$whole_large / $whole_small" 2)
# The same whole file with 1 MiB of zero bytes behind it: they are read to find them zero.
zero_tail_large=$(core_us BM_RepairMarkersZeroTail $GiB)
{
  echo "| Measure | Target | Result | |"
  echo "| --- | --- | --- | --- |"
  echo "| Repair cost, 3 GiB against 1 MiB (in process, cut-off recording) | ≤ 1.5x | **${flat_ratio}x** \
($(calc "$flat_large" 1) µs against $(calc "$flat_small" 1) µs) | $(verdict "$flat_ratio <= 1.5") |"
  echo "| RF64 repair cost, 5 GiB against 1 MiB (in process, ds64 left at 0 by a pipe) | ≤ 1.5x \
| **${rf64_ratio}x** ($(calc "$rf64_large" 1) µs against $(calc "$rf64_small" 1) µs) | $(verdict "$rf64_ratio <= 1.5") |"
  echo "| Repair cost with markers behind the audio, 1 GiB against 1 MiB (in process, both sizes 0: \
the last MiB searched for chunks) | ≤ 1.5x | **${markers_ratio}x** ($(calc "$markers_large" 1) µs against \
$(calc "$markers_small" 1) µs) | $(verdict "$markers_ratio <= 1.5") |"
  echo "| Repair of a whole recording with markers behind, 1 GiB against 64 KiB (in process: no search \
of the last MiB) | ≤ 1.5x | **${whole_ratio}x** ($(calc "$whole_large" 1) µs against $(calc "$whole_small" 1) µs; \
$(calc "$markers_large" 1) µs with its sizes lost) | $(verdict "$whole_ratio <= 1.5") |"
  echo "| \`wavheader check\` of a whole 1 GiB recording with markers and 1 MiB of zero bytes written \
behind, against the same without them (whole processes) | ≤ 1.5x | **${tail_ratio}x** ($(calc "$tail_us / 1000" 2) ms \
against $(calc "$plain_us / 1000" 2) ms; median of $zero_rounds alternating rounds; in process \
$(calc "$zero_tail_large" 1) µs against $(calc "$whole_large" 1) µs) | $(verdict "$tail_ratio <= 1.5") |"
  echo "| \`wavheader fix -j 1\` per file against floor.c, $files files in one process | ≤ 2x | **${files_ratio}x** \
($wav_per_file µs against $floor_per_file µs per file; median of $rounds alternating rounds) \
| $(verdict "$files_ratio <= 2") |"
  echo "| Plain \`cp\` of a 1 GiB recording against one \`wavheader fix\` of it (whole processes) | ≥ 100x \
| **${copy_ratio}x** ($(calc "${copy_us[$GiB]} / 1000" 0) ms against $(calc "${repair_us[$GiB]} / 1000" 1) ms) \
| $(verdict "$copy_ratio >= 100") |"
  echo "| Peak memory of \`wavheader fix\`, 3 GiB recording (1 MiB one) | < 4 MiB, flat \
| **$peak_large KiB** ($peak_small KiB; the program alone: $peak_start KiB) \
| $(verdict "$peak_large < 4096 && $peak_large <= $peak_small + 64") |"
  echo "| Peak memory of \`wavheader fix\`, 5 GiB RF64 recording (1 MiB one) | flat \
| **$peak_rf64_large KiB** ($peak_rf64_small KiB) | $(verdict "$peak_rf64_large <= $peak_rf64_small + 64") |"
  [ -n "$window_rows" ] && echo "$window_rows"
  echo
  echo "Repair and copy by file size (whole processes: median of $copy_rounds copies and $((3 * copy_rounds)) repairs; \
in process: core_bench, median of 5):"
  echo
  echo "| File | \`cp\` | \`wavheader fix\` | Correction in process | \`cp\` / fix |"
  echo "| --- | --- | --- | --- | --- |"
  for size in "${sizes[@]}"; do
    echo "| $(human "$size") | $(calc "${copy_us[$size]} / 1000" 1) ms | $(calc "${repair_us[$size]} / 1000" 2) ms \
| $(calc "$(core_us BM_RepairCutOff "$size")" 1) µs | $(calc "${copy_us[$size]} / ${repair_us[$size]}" 0)x |"
  done
} >"$results"

for size in "${sizes[@]}"; do
  echo "$((size / MiB)) ${copy_us[$size]} ${repair_us[$size]} $(core_us BM_RepairCutOff "$size")"
done >"$scratch/plot.dat"
mkdir -p "$(dirname "$plot")"
gnuplot <<EOF
set terminal pngcairo size 800,500 font "sans,10"
set output "$plot"
set title "Repair in place against a plain copy"
set xlabel "file size (MiB)"
set ylabel "time (ms)"
set logscale xy
set grid
set key top left
set xtics ("1" 1, "64" 64, "1024" 1024, "3072" 3072)
plot "$scratch/plot.dat" using 1:(\$2/1000) with linespoints lw 2 pt 7 title "cp (whole process)", \
     "" using 1:(\$3/1000) with linespoints lw 2 pt 5 title "wavheader fix (whole process)", \
     "" using 1:(\$4/1000) with linespoints lw 2 pt 9 title "correction in process"
EOF

echo "== 7. check -r over archives"
bench/archives.sh
{ echo; cat "$build/archives.md"; } >>"$results"

echo "== 8. rebuild in place against fix"
bench/rebuild.sh
{ echo; cat "$build/rebuild.md"; } >>"$results"

echo "== 9. the audio detector, 3 GiB against 3 MiB"
bench/detector.sh
{ echo; cat "$build/detector.md"; } >>"$results"

echo "== 10. and 11. the library's check against the core's, Python's against the library's"
bench/library.sh
{ echo; cat "$build/library.md"; } >>"$results"

cat "$results"
echo "Written: ${results#"$root"/}, ${plot#"$root"/} and docs/bench-archives.png"
