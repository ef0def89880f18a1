#!/usr/bin/env bash
# `wavheader check -r` over archives of small recordings, 1,000 a folder, against
# `find DIR -name '*.wav' -print0 | xargs -0 wavheader check` over the same tree, in one run:
#   - time of -j 1 against find | xargs, and of -j 2 against -j 1, at 1,000, 10,000 and
#     ARCHIVE_FILES (default 100,000) files, in ROUNDS (default 5) alternating rounds, each after
#     a warm-up, so every command reads a tree already in the page cache;
#   - the peak memory of check -r (default jobs) at each count, the largest against 1,000 files.
# Writes build-bench/archives.md and the plot docs/bench-archives.png. bench/run.sh runs it last;
# it also runs alone: bench/archives.sh
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh bench
rounds=${ROUNDS:-5}
largest=${ARCHIVE_FILES:-100000}
counts=(1000 10000 "$largest")
build=$root/build-bench
results=$build/archives.md
plot=$root/docs/bench-archives.png

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAVHEADER_BENCH=ON \
        -DWAVHEADER_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j 2 --target wavheader bench_files
wavheader=$build/cli/wavheader

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wavheader-archives.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
source "$root/bench/numbers.sh"

# The three ways over one tree; output and exit status aside (a summary goes to standard error).
by_find() { find "$1" -name '*.wav' -print0 | xargs -0 "$wavheader" check >/dev/null 2>&1 || true; }
by_walk_1() { "$wavheader" check -r -j 1 "$1" >/dev/null 2>&1 || true; }
by_walk_2() { "$wavheader" check -r -j 2 "$1" >/dev/null 2>&1 || true; }
timed() {  # timed FUNCTION TREE: the wall time in microseconds, from bash's clock
  local start end
  start=${EPOCHREALTIME/./}
  "$1" "$2"
  end=${EPOCHREALTIME/./}
  echo $((end - start))
}
max_rss() {  # the "Maximum resident set size" in KiB that /usr/bin/time -v reports
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}

declare -A find_us walk1_us walk2_us ratio_find ratio_jobs
for count in "${counts[@]}"; do
  tree=$scratch/tree-$count
  mkdir "$tree"
  "$build/bench/bench_files" tree "$tree" "$count"
  by_find "$tree"; by_walk_1 "$tree"; by_walk_2 "$tree"  # warm-up: the tree in the page cache
  finds=() walks1=() walks2=() r_find=() r_jobs=()
  for ((r = 1; r <= rounds; r++)); do
    if ((r % 2)); then
      f=$(timed by_find "$tree"); w1=$(timed by_walk_1 "$tree"); w2=$(timed by_walk_2 "$tree")
    else
      w2=$(timed by_walk_2 "$tree"); w1=$(timed by_walk_1 "$tree"); f=$(timed by_find "$tree")
    fi
    finds+=("$f") walks1+=("$w1") walks2+=("$w2")
    r_find+=("$(calc "$w1 / $f" 3)") r_jobs+=("$(calc "$w2 / $w1" 3)")
  done
  find_us[$count]=$(median "${finds[@]}")
  walk1_us[$count]=$(median "${walks1[@]}")
  walk2_us[$count]=$(median "${walks2[@]}")
  ratio_find[$count]=$(median "${r_find[@]}")
  ratio_jobs[$count]=$(median "${r_jobs[@]}")
  echo "$count files: find|xargs $((find_us[$count] / 1000)) ms, -j 1 $((walk1_us[$count] / 1000)) ms," \
       "-j 2 $((walk2_us[$count] / 1000)) ms"
done

peak() {  # median of 3 runs of check -r with the default number of jobs
  local runs=()
  for r in 1 2 3; do runs+=("$(max_rss "$wavheader" check -r "$1")"); done
  median "${runs[@]}"
}
declare -A peak_kib
for count in "${counts[@]}"; do peak_kib[$count]=$(peak "$scratch/tree-$count"); done
peak_small=${peak_kib[1000]}
peak_large=${peak_kib[$largest]}
peak_ratio=$(calc "$peak_large / $peak_small" 2)
echo "peak memory: $largest files $peak_large KiB, 1000 files $peak_small KiB"

n=$(grouped "$largest")
{
  echo "| Measure | Target | Result | |"
  echo "| --- | --- | --- | --- |"
  echo "| \`check -r -j 1\` against \`find -name '*.wav' -print0 | xargs -0 wavheader check\`, $n files \
| ≤ 1.2x | **${ratio_find[$largest]}x** ($(calc "${walk1_us[$largest]} / 1000" 0) ms against \
$(calc "${find_us[$largest]} / 1000" 0) ms; median of $rounds alternating rounds) \
| $(verdict "${ratio_find[$largest]} <= 1.2") |"
  echo "| \`check -r -j 2\` against \`-j 1\`, $n files | no slower (≤ 1.05x: noise) | **${ratio_jobs[$largest]}x** \
($(calc "${walk2_us[$largest]} / 1000" 0) ms against $(calc "${walk1_us[$largest]} / 1000" 0) ms) \
| $(verdict "${ratio_jobs[$largest]} <= 1.05") |"
  echo "| Peak memory of \`check -r\`, $n files against 1,000 | ≤ 2x | **${peak_ratio}x** \
($peak_large KiB against $peak_small KiB) | $(verdict "$peak_ratio <= 2") |"
  echo
  echo "By archive size (median of $rounds rounds):"
  echo
  echo "| Files | find \\| xargs | \`-r -j 1\` | \`-r -j 2\` | -j 1 / find | -j 2 / -j 1 | peak memory |"
  echo "| --- | --- | --- | --- | --- | --- | --- |"
  for count in "${counts[@]}"; do
    echo "| $(grouped "$count") | $(calc "${find_us[$count]} / 1000" 0) ms | $(calc "${walk1_us[$count]} / 1000" 0) ms \
| $(calc "${walk2_us[$count]} / 1000" 0) ms | ${ratio_find[$count]}x | ${ratio_jobs[$count]}x \
| ${peak_kib[$count]} KiB |"
  done
} >"$results"

for count in "${counts[@]}"; do
  echo "$count ${find_us[$count]} ${walk1_us[$count]} ${walk2_us[$count]} ${peak_kib[$count]}"
done >"$scratch/plot.dat"
mkdir -p "$(dirname "$plot")"
gnuplot <<GNUPLOT
set terminal pngcairo size 800,700 font "sans,10"
set output "$plot"
set multiplot layout 2,1 title "check over an archive of small recordings (1,000 a folder)"
set logscale x
set xrange [700:$((largest * 3 / 2))]
set format x "%.0f"
set grid
set key top left
set ylabel "time (ms)"
set logscale y
plot "$scratch/plot.dat" using 1:(\$2/1000) with linespoints lw 2 pt 7 title "find | xargs wavheader check", \
     "" using 1:(\$3/1000) with linespoints lw 2 pt 5 title "wavheader check -r -j 1", \
     "" using 1:(\$4/1000) with linespoints lw 2 pt 9 title "wavheader check -r -j 2"
set xlabel "files"
set ylabel "peak memory (MiB)"
unset logscale y
set yrange [0:*]
plot "$scratch/plot.dat" using 1:(\$5/1024) with linespoints lw 2 pt 5 title "wavheader check -r (default jobs)"
unset multiplot
GNUPLOT

cat "$results"
echo "Written: ${results#"$root"/} and ${plot#"$root"/}"
