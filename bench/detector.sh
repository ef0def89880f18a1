#!/usr/bin/env bash
# The audio detector's cost against the file's size, in one run:   bench/detector.sh
#
# Builds build-bench (as bench/run.sh does, which runs this script too), then times DetectAudio
# on a headerless 3 MiB file and a sparse 3 GiB one (bench/detector_bench.cpp) in alternating,
# repeated runs within one process, and writes their medians and ratio to build-bench/detector.md.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-bench
source "$root/bench/numbers.sh"

if [ ! -x "$build/bench/detector_bench" ]; then
  tests=OFF
  dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q 'install ok installed' && tests=ON
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAVHEADER_BENCH=ON \
        -DWAVHEADER_BUILD_TESTS=$tests >/dev/null
  cmake --build "$build" -j 2 --target detector_bench
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wavheader-detector.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
WAVHEADER_BENCH_DIR=$scratch "$build/bench/detector_bench" --benchmark_min_time=0.2 \
  --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$scratch/detector.csv" --benchmark_out_format=csv >/dev/null
median_us() {  # median_us BYTES: the median real time of one detection in microseconds
  awk -F, -v want="^\"BM_DetectAudio/bytes:$1[/_]" '
    $1 ~ want && $1 ~ /_median"$/ { t = $3; u = $5
      print (u == "ns") ? t / 1000 : (u == "ms") ? t * 1000 : (u == "s") ? t * 1e6 : t }' "$scratch/detector.csv"
}
small=$(median_us 3145728)
large=$(median_us 3221225472)
ratio=$(calc "$large / $small" 2)
echo "DetectAudio: 3 GiB ${large} us, 3 MiB ${small} us, ratio ${ratio}"
{
  echo "| Measure | Target | Result | |"
  echo "| --- | --- | --- | --- |"
  echo "| Audio detector, a headerless 3 GiB file (sparse, sound every 256 MiB) against a 3 MiB one \
(in process, 8 KiB of random bytes in front) | ≤ 1.5x | **${ratio}x** ($(calc "$large" 0) µs against \
$(calc "$small" 0) µs; medians of 9 interleaved runs) | $(verdict "$ratio <= 1.5") |"
} >"$build/detector.md"
cat "$build/detector.md"
