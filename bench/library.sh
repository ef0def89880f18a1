#!/usr/bin/env bash
# The library's check of LIBRARY_FILES (default 10,000) small recordings, a third of them whole
# and the rest cut off or with a stale RIFF size, in one run:
#   - through the C interface (wh_check in the C loop of bench/check_loop.c) against straight
#     through the core (repair::Check), in one process: bench/library_check.cpp;
#   - through the Python module (wavheader.check) against the same C loop, loaded into a Python
#     process: bench/library_check.py.
# Each process checks every file once unmeasured, then times LIBRARY_PASSES (default 5) passes a
# way, the two ways in turn, and reports the median of the passes' ratios; LIBRARY_ROUNDS
# (default 7) rounds of both processes, and the median of the rounds' ratios. Every way must
# find the same statuses.
# Writes build-bench/library.md. bench/run.sh runs it; it also runs alone: bench/library.sh
# (BENCH_BUILD names another build folder).
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh bench
files=${LIBRARY_FILES:-10000}
passes=${LIBRARY_PASSES:-5}
rounds=${LIBRARY_ROUNDS:-7}
build=${BENCH_BUILD:-build-bench}
[[ $build == /* ]] || build=$root/$build
results=$build/library.md
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAVHEADER_BENCH=ON \
        -DWAVHEADER_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j 2 --target library_check check_loop bench_files
source "$root/bench/numbers.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wavheader-library.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$build/bench/bench_files" mixed "$scratch" "$files"

expected="$(((files + 2) / 3)) $((files - (files + 2) / 3)) 0"  # ok, needs repair, other
found() {  # found WAY TALLY: stops the run unless TALLY is the expected one
  if [ "$2" != "$expected" ]; then
    echo "bench/library.sh: $1 found $2 (ok, needs repair, other), not $expected" >&2
    exit 1
  fi
}
c_way() {  # sets c_us, core_us, core_ratio
  local line tally
  line=$("$build/bench/library_check" "$scratch" "$passes")
  read -r c_us core_us core_ratio tally <<<"$line"
  found "library_check" "$tally"
}
python_way() {  # sets python_us, c_in_python_us, python_ratio
  local line tally
  line=$(PYTHONPATH=$root/python LD_LIBRARY_PATH=$build/libwavheader PYTHONDONTWRITEBYTECODE=1 \
         python3 "$root/bench/library_check.py" "$scratch" "$passes" "$build/bench/libcheck_loop.so")
  read -r python_us c_in_python_us python_ratio tally <<<"$line"
  found "library_check.py" "$tally"
}

library_times=() core_times=() python_times=() c_in_python_times=() core_ratios=() python_ratios=()
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then c_way; python_way; else python_way; c_way; fi
  library_times+=("$c_us") core_times+=("$core_us")
  python_times+=("$python_us") c_in_python_times+=("$c_in_python_us")
  core_ratios+=("$core_ratio") python_ratios+=("$python_ratio")
  echo "round $r: wh_check $c_us us against repair::Check $core_us us (ratio $core_ratio);" \
       "wavheader.check $python_us us against wh_check $c_in_python_us us (ratio $python_ratio)"
done
per_file() { calc "$(median "$@") / $files" 2; }  # a pass's median in µs per file
library_us=$(per_file "${library_times[@]}") core_us=$(per_file "${core_times[@]}")
python_us=$(per_file "${python_times[@]}") c_in_python_us=$(per_file "${c_in_python_times[@]}")
core_ratio=$(calc "$(median "${core_ratios[@]}")" 2)
python_ratio=$(calc "$(median "${python_ratios[@]}")" 2)
{
  echo "| Measure | Target | Result | |"
  echo "| --- | --- | --- | --- |"
  echo "| \`wh_check\` (C interface) against \`repair::Check\` (the core) over $(grouped "$files") small \
recordings, a third whole (in process, in turn; files in the page cache) | ≤ 1.2x | **${core_ratio}x** \
($library_us µs against $core_us µs per file; median of $rounds rounds of $passes passes) \
| $(verdict "$core_ratio <= 1.2") |"
  echo "| Python's \`wavheader.check\` against \`wh_check\` over the same files | ≤ 2x | **${python_ratio}x** \
($python_us µs against $c_in_python_us µs per file; in process, in turn; median of $rounds rounds of $passes passes) \
| $(verdict "$python_ratio <= 2") |"
} >"$results"
cat "$results"
