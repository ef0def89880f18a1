# Helpers for the benchmark scripts' figures; sourced by bench/run.sh and bench/archives.sh.

# median N...: the middle value (the mean of the two middle ones for an even count)
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
  print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# calc EXPRESSION [DECIMALS]: awk's arithmetic, 2 decimals unless told
calc() { awk "BEGIN { printf \"%.${2:-2}f\", $1 }"; }
# verdict CONDITION: "met" or "MISSED"
verdict() { awk "BEGIN { exit !($1) }" && echo met || echo MISSED; }
