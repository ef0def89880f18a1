#!/usr/bin/env bash
# Runs the fuzz targets for longer than ctest does, one after the other on one core:
#
#   fuzz/run-long.sh [seconds per target] [target...]      (default: 1800 s; all three)
#
# Needs the build-fuzz folder built (see the README). Each target grows its corpus in
# build-fuzz/fuzz/corpus/<target>; a run that stops on a crash is restarted on that corpus until
# the target's time is used up, and the input is kept in build-fuzz/fuzz/crashes/. Logs go to
# build-fuzz/fuzz/campaign/<target>.log; the summary at the end adds up every run in those logs:
# seconds, executions, coverage (cov: edges, ft: features) at the last report, crashes.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-fuzz/fuzz
seconds=${1:-1800}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(correction chunk_reader listings)

[ -x "$dir/make_fuzz_seeds" ] || { echo "build build-fuzz first (see the README)" >&2; exit 2; }
"$dir/make_fuzz_seeds" "$dir/seeds" >/dev/null
mkdir -p "$dir/crashes" "$dir/campaign"

# The build lets UBSan go on after a finding; the first one is to stop the run, as a crash.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

for name in "${targets[@]}"; do
  case $name in chunk_reader) seeds=seeds/reader ;; *) seeds=seeds/files ;; esac
  mkdir -p "$dir/corpus/$name"
  log=campaign/$name.log
  start=$(date +%s)
  while :; do
    left=$((seconds - ($(date +%s) - start)))
    ((left > 5)) || break
    echo "== run of $left s from $(date -u +%H:%M:%S)" >>"$dir/$log"
    run_start=$(date +%s)
    (cd "$dir" && ./fuzz_$name -max_total_time=$left -timeout=10 -rss_limit_mb=2048 \
        -dict=../../fuzz/riff.dict -artifact_prefix=crashes/$name- -print_final_stats=1 \
        corpus/$name $seeds >>"$log" 2>&1) || true
    echo "== ran $(($(date +%s) - run_start)) s" >>"$dir/$log"
  done
done

echo "target        seconds  executions  cov   ft    crashes"
for name in "${targets[@]}"; do
  log=$dir/campaign/$name.log
  [ -f "$log" ] || continue
  secs=$(awk '/^== ran / {n += $3} END {print n + 0}' "$log")
  # Per run: its final stats, or the last status line of a run stopped before it printed them.
  execs=$(awk 'function end_run() { total += (stat > last ? stat : last); stat = 0; last = 0 }
               /^== run of/ { end_run() }
               /^#[0-9]+/ { n = substr($1, 2) + 0; if (n > last) last = n }
               /^stat::number_of_executed_units:/ { stat = $NF + 0 }
               END { end_run(); print total }' "$log")
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1)
  cov=$(sed -E 's/.*cov: ([0-9]+).*/\1/' <<<"$last")
  ft=$(sed -E 's/.*ft: ([0-9]+).*/\1/' <<<"$last")
  crashes=$(grep -c 'ERROR: libFuzzer\|ERROR: AddressSanitizer\|runtime error' "$log" || true)
  printf '%-13s %7s  %10s  %-5s %-5s %s\n' "$name" "$secs" "$execs" "$cov" "$ft" "$crashes"
done
