#!/usr/bin/env bash
# Builds the optimised tree (build/, or MST_BUILD_DIR) and runs every benchmark program the
# build lists (build/benchmarks.txt: each mst_bench of tests/bench), one after the other, then
# prints one table of every figure they report: program, figure, value, goal, verdict.
# A program reports a figure by printing a line
#     figure<TAB>NAME<TAB>VALUE<TAB>GOAL<TAB>VERDICT
# (tests/bench/figure.h writes it; VERDICT is met, missed, - or failed); everything else it
# prints goes to build/bench/PROGRAM.log. Benchmarks are programs, never tests: a missed goal
# is a row of the table, not a failure. The exit code is 1 only when a program failed (ended
# with an error); then its log's end is shown. A program that prints no figure line gets a row
# that says so and where its own output is.
#
#   scripts/bench.sh [PROGRAM...]   (default: every benchmark; names as bench_psk)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${MST_BUILD_DIR:-build}
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

echo "== optimised build ($build)"
cmake -S . -B "$build" -G Ninja -DMST_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target benchmarks

programs=()
while read -r exe; do
  [ -n "$exe" ] || continue
  if [ $# -gt 0 ]; then
    for wanted in "$@"; do [ "$(basename "$exe")" = "$wanted" ] && programs+=("$exe"); done
  else
    programs+=("$exe")
  fi
done <"$build/benchmarks.txt"
[ ${#programs[@]} -gt 0 ] || { echo "bench: no benchmark program matches: $*" >&2; exit 1; }

logs=$build/bench
mkdir -p "$logs"
rows=$logs/figures.tsv
: >"$rows"
failed=0
for exe in "${programs[@]}"; do
  name=$(basename "$exe")
  echo "== $name"
  start=$SECONDS
  status=0
  "$exe" >"$logs/$name.log" 2>&1 || status=$?
  count=$(grep -c $'^figure\t' "$logs/$name.log" || true)
  grep $'^figure\t' "$logs/$name.log" | sed "s/^figure\t/$name\t/" >>"$rows" || true
  echo "   $count figure(s) in $((SECONDS - start)) s"
  if [ "$status" != 0 ]; then
    failed=1
    [ "$count" = 0 ] && printf '%s\t%s\t-\t-\tfailed\n' "$name" "(ended with status $status before any figure)" >>"$rows"
    echo "bench: $name ended with status $status; the end of $logs/$name.log:" >&2
    tail -20 "$logs/$name.log" >&2
  elif [ "$count" = 0 ]; then
    # A program that ran but prints its results in a form of its own: its row says where
    # they are, so that no benchmark drops out of the table unseen.
    printf '%s\t%s\t-\t-\t-\n' "$name" "(prints no figure lines: its results are in $logs/$name.log)" >>"$rows"
  fi
done

echo
echo "== figures (logs in $logs/)"
{
  printf 'program\tfigure\tvalue\tgoal\tverdict\n'
  cat "$rows"
} | awk -F'\t' '{ for (i = 1; i <= NF; ++i) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } n = NR }
    END { for (r = 1; r <= n; ++r) { line = ""; for (i = 1; i <= 5; ++i) line = line sprintf("%-*s  ", width[i], cell[r, i]); sub(/ +$/, "", line); print line } }'
exit "$failed"
