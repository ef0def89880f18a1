#!/usr/bin/env bash
# Makes each deliberate fault of scripts/mutations.tsv, one at a time, in a copy of the tree,
# runs the fast tests, and prints the faults no test noticed. A developer's tool, not a CI step:
# run it before closing work that changes the core.
#
#   scripts/mutate.sh [PATTERN]   only the faults whose description holds PATTERN
#   GUI=ON scripts/mutate.sh      also build the window and run its offscreen tests
#
# The copy holds the working tree as it is, uncommitted changes included. The fast tests are
# every ctest test but the real-tool round trips, the package, the fuzzers and Xvfb runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pattern=${1:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$root" && git ls-files -z --cached --others --exclude-standard |
   xargs -0 cp --parents --no-dereference -t "$work" 2>/dev/null || true)
echo "building a copy of the tree..."
cmake -S "$work" -B "$work/build" -G Ninja -DWAVHEADER_BUILD_GUI="${GUI:-OFF}" \
      -DWAVHEADER_BUILD_TESTS=ON >/dev/null
cmake --build "$work/build" -j "$(nproc)" >"$work/build.log" 2>&1 ||
  { tail -20 "$work/build.log" >&2; echo "the tree does not build without any fault" >&2; exit 1; }
slow='_tools_roundtrip|odd_sizes_roundtrip|rebuild_matrix|SoxRoundTrip|package|fuzz|xvfb|e2e'
fast_tests() { ctest --test-dir "$work/build" -E "$slow" -j "$(nproc)" --stop-on-failure >/dev/null 2>&1 </dev/null; }
fast_tests || { echo "the fast tests fail without any fault: fix that first" >&2; exit 1; }

caught=0 survived=()
# The list comes in on its own descriptor: a test that reads its standard input must not eat it.
while IFS=$'\t' read -r -u 3 file text replacement what; do
  [[ -z $file || $file == \#* ]] && continue
  [[ -n $pattern && $what != *"$pattern"* ]] && continue
  target="$work/$file"
  cp "$target" "$target.orig"
  if ! python3 - "$target" "$text" "$replacement" <<'PY'
import sys
path, text, replacement = sys.argv[1], sys.argv[2].replace("\\n", "\n"), sys.argv[3].replace("\\n", "\n")
if replacement == "(removed)":
    replacement = ""
source = open(path, encoding="utf-8").read()
if source.count(text) != 1:
    sys.exit(1)
open(path, "w", encoding="utf-8").write(source.replace(text, replacement))
PY
  then
    echo "STALE    $what (its text no longer stands once in $file)"
    survived+=("stale: $what")
    continue
  fi
  if ! cmake --build "$work/build" -j "$(nproc)" >/dev/null 2>&1; then
    echo "BUILD    $what (does not compile: no test needed)"
  elif fast_tests; then
    echo "SURVIVED $what"
    survived+=("$what")
  else
    echo "caught   $what"
    caught=$((caught + 1))
  fi
  mv "$target.orig" "$target"
  touch "$target"
done 3<"$root/scripts/mutations.tsv"

cmake --build "$work/build" -j "$(nproc)" >/dev/null
echo "$caught caught, ${#survived[@]} not"
for what in "${survived[@]}"; do echo "  - $what"; done
((${#survived[@]} == 0))
