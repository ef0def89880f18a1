# Helpers for the benchmark scripts' figures; sourced by bench/run.sh and the scripts it runs.

# median N...: the middle value (the mean of the two middle ones for an even count)
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
  print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# calc EXPRESSION [DECIMALS]: awk's arithmetic, 2 decimals unless told
calc() { awk "BEGIN { printf \"%.${2:-2}f\", $1 }"; }
# verdict CONDITION: "met" or "MISSED"
verdict() { awk "BEGIN { exit !($1) }" && echo met || echo MISSED; }
# grouped N: 100000 -> 100,000
grouped() { echo "$1" | sed -E ':a;s/([0-9])([0-9]{3})($|,)/\1,\2\3/;ta'; }
