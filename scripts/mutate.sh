#!/usr/bin/env bash
# Makes each deliberate fault of scripts/mutations.tsv, one at a time, in a copy of the tree,
# runs the fast tests, and prints the faults no test noticed. A developer's tool, not a CI step:
# run it before closing work that changes the core.
#
#   scripts/mutate.sh [PATTERN]   only the faults whose description holds PATTERN
#   GUI=OFF scripts/mutate.sh     faults in the window judged by the fast tests alone (no Qt)
#   XVFB=ON scripts/mutate.sh     faults in the window judged by the real program under Xvfb too
#
# The copy holds the working tree as it is, uncommitted changes included. The fast tests are
# every ctest test but the real-tool round trips, the package, the fuzzers and Xvfb runs; they
# build without the Qt window. A fault in windowlogic/ or app/ that they let through is made
# again in a second build of the copy, with the window, and judged by the window's offscreen
# tests (and its Xvfb runs, with XVFB=ON): that build is made only when such a fault is chosen,
# so the other faults take no longer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pattern=${1:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$root" && git ls-files -z --cached --others --exclude-standard |
   xargs -0 cp --parents --no-dereference -t "$work" 2>/dev/null || true)
echo "building a copy of the tree..."
cmake -S "$work" -B "$work/build" -G Ninja -DWAVHEADER_BUILD_GUI=OFF \
      -DWAVHEADER_BUILD_TESTS=ON >/dev/null
cmake --build "$work/build" -j "$(nproc)" >"$work/build.log" 2>&1 ||
  { tail -20 "$work/build.log" >&2; echo "the tree does not build without any fault" >&2; exit 1; }
slow='_tools_roundtrip|odd_sizes_roundtrip|rebuild_matrix|SoxRoundTrip|package|fuzz|xvfb|e2e'
fast_tests() { ctest --test-dir "$work/build" -E "$slow" -j "$(nproc)" --stop-on-failure >"$work/tests.log" 2>&1 </dev/null; }
failed_tests() { grep -E '\*\*\*|Failed' "$work/tests.log" | head -5 >&2; }
started=$SECONDS
fast_tests || { failed_tests; echo "the fast tests fail without any fault: fix that first" >&2; exit 1; }
echo "the fast tests took $((SECONDS - started)) s: about that, and the build, for each fault"

chosen() { [[ -n $1 && $1 != \#* && ( -z $pattern || $2 == *"$pattern"* ) ]]; }
in_window() { [[ ${GUI:-} != OFF && ( $1 == windowlogic/* || $1 == app/* ) ]]; }
window_chosen() {
  local file text replacement what
  while IFS=$'\t' read -r file text replacement what; do
    chosen "$file" "$what" && in_window "$file" && return 0
  done <"$root/scripts/mutations.tsv"
  return 1
}
window_targets=(window_tests)
window_tests='^window_tests$'
if [[ ${XVFB:-} == ON ]]; then
  window_targets+=(wavheader-gui wavheader slow_sync_shim)
  window_tests='^window_'
fi
build_window() { cmake --build "$work/build-gui" -j "$(nproc)" --target "${window_targets[@]}"; }
window_tests() {
  ctest --test-dir "$work/build-gui" -R "$window_tests" -j "$(nproc)" --stop-on-failure \
        >"$work/tests.log" 2>&1 </dev/null
}
if window_chosen; then
  echo "building the window in a second copy..."
  cmake -S "$work" -B "$work/build-gui" -G Ninja -DWAVHEADER_BUILD_GUI=ON \
        -DWAVHEADER_BUILD_TESTS=ON >/dev/null
  build_window >"$work/build-gui.log" 2>&1 ||
    { tail -20 "$work/build-gui.log" >&2; echo "the window does not build without any fault" >&2; exit 1; }
  window_tests || { failed_tests; echo "the window's tests fail without any fault: fix that first" >&2; exit 1; }
fi

caught=0 survived=()
# The list comes in on its own descriptor: a test that reads its standard input must not eat it.
while IFS=$'\t' read -r -u 3 file text replacement what; do
  chosen "$file" "$what" || continue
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
  if ! cmake --build "$work/build" -j "$(nproc)" >/dev/null 2>&1 ||
     { in_window "$file" && ! build_window >/dev/null 2>&1; }; then
    echo "BUILD    $what (does not compile: no test needed)"
  elif fast_tests && { ! in_window "$file" || window_tests; }; then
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
