#!/usr/bin/env bash
# Runs the fuzz targets with libFuzzer, one at a time, in the tree the test suite uses
# (build-asan/, scripts/ci_tree.sh: built here when needed, nothing is compiled twice).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#       each target for SECONDS (default 60), from its seeds and its corpus; what the test
#       suite runs for 5 s a target.
#   scripts/fuzz.sh --campaign SECONDS [TARGET...]
#       each target until it has run 10 million inputs (MST_FUZZ_RUNS) or for SECONDS,
#       whichever comes first; then its corpus is merged and minimised (libFuzzer -merge=1)
#       into tests/fuzz/<folder>/corpus/<target>/ beside its seeds, when it stays modest
#       (MST_FUZZ_CORPUS_KB, default 512 KiB a target; otherwise it stays in
#       build-asan/fuzz/<target>/minimised/ and the script says so).
#
# Both print, per target, the inputs run, the runs per second, the coverage (libFuzzer's
# "cov": edges reached; "ft": features) and the corpus. A finding (a crash, a sanitizer
# report, a leak, an input that runs for over 10 s or takes over 2 GiB) is copied into the
# target's seeds folder, where the suite replays it from then on (its test fails until the
# fault is fixed), and makes the run fail; the other targets still run. The logs are in
# build-asan/fuzz/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ci_tree.sh

campaign=0
if [ "${1:-}" = --campaign ]; then
  campaign=1
  shift
  [ $# -gt 0 ] || { echo "usage: scripts/fuzz.sh --campaign SECONDS [TARGET...]" >&2; exit 2; }
fi
seconds=${1:-60}
[ $# -gt 0 ] && shift
case "$seconds" in '' | *[!0-9]*) echo "fuzz: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;; esac
runs=${MST_FUZZ_RUNS:-10000000}
corpus_limit_kb=${MST_FUZZ_CORPUS_KB:-512}

configure_ci_tree
cmake --build "$ci_tree" -j "$(nproc)" --target fuzzers

# The value of libFuzzer's last status line for KEY ("cov", "ft", "exec/s"), from a log.
last_stat() { grep -o "$1: [0-9]*" "$2" | tail -n1 | sed 's/.*: //'; }

findings=()
report=()
while read -r exe seeds corpus; do
  [ -n "$exe" ] || continue
  name=$(basename "$exe")
  if [ $# -gt 0 ]; then
    wanted=0
    for t in "$@"; do [ "$t" = "$name" ] && wanted=1; done
    [ "$wanted" = 1 ] || continue
  fi
  work=$PWD/$ci_tree/fuzz/$name
  mkdir -p "$work/new" "$work/findings"
  log=$work/run.log
  dirs=("$work/new")
  [ -d "$corpus" ] && dirs+=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  limits=(-max_total_time="$seconds")
  if [ "$campaign" = 1 ]; then
    limits+=(-runs="$runs")
    echo "fuzz: $name until $runs inputs or ${seconds} s"
  else
    echo "fuzz: $name for ${seconds} s"
  fi
  rm -f "$work"/findings/*
  status=0
  (cd "$work" && "$exe" "${limits[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/findings/" "${dirs[@]}" </dev/null >"$log" 2>&1) || status=$?
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  row=$(printf '%-28s %11s %8s %6s %7s' "$name" "${executed:-?}" "$(last_stat exec/s "$log")" \
    "$(last_stat cov "$log")" "$(last_stat ft "$log")")

  found=0
  for f in "$work"/findings/*; do
    [ -e "$f" ] || continue
    case "$(basename "$f")" in slow-unit-*) continue ;; esac
    mkdir -p "$seeds"
    cp "$f" "$seeds/"
    findings+=("$name: $seeds/$(basename "$f")")
    found=1
  done
  if [ "$status" != 0 ] || [ "$found" = 1 ]; then
    [ "$found" = 1 ] || findings+=("$name: ended with status $status and no input to keep (see $log)")
    echo "fuzz: $name found a fault; the end of its report ($log):"
    grep -v -e '^#' -e '^INFO:' "$log" | tail -40
    report+=("$row  FINDING")
    continue
  fi

  if [ "$campaign" = 1 ]; then
    # Merge what this run found with the kept corpus, minimised against the seeds: the seeds
    # go first (kept whole), and only inputs that reach something they do not are added.
    merged=$work/minimised
    rm -rf "$merged"
    mkdir -p "$merged"
    if [ -d "$seeds" ]; then cp "$seeds"/* "$merged/" 2>/dev/null || true; fi
    merge_from=("$work/new")
    [ -d "$corpus" ] && merge_from+=("$corpus")
    (cd "$work" && "$exe" -merge=1 -timeout=10 -rss_limit_mb=2048 "$merged" "${merge_from[@]}" </dev/null >"$work/merge.log" 2>&1) ||
      { echo "fuzz: merging the corpus of $name failed:"; tail -20 "$work/merge.log"; exit 1; }
    if [ -d "$seeds" ]; then
      for s in "$seeds"/*; do [ -e "$s" ] && rm -f "$merged/$(basename "$s")"; done
    fi
    files=$(find "$merged" -type f | wc -l)
    kb=$(du -sk --apparent-size "$merged" | cut -f1) # the bytes kept, not the blocks they take
    if [ "$kb" -le "$corpus_limit_kb" ]; then
      rm -rf "$corpus"
      if [ "$files" -gt 0 ]; then mkdir -p "$corpus" && cp "$merged"/* "$corpus/"; fi
      where="kept in ${corpus#"$PWD"/}"
    else
      where="${kb} KiB is too much to keep in the tree: left in $merged"
    fi
    reached=no
    if [ "${executed:-0}" -ge "$runs" ]; then reached=yes; fi
    report+=("$row  $(printf '%5s %7s  %s' "$files" "$reached" "$where")")
  else
    report+=("$row")
  fi
done < "$ci_tree/fuzzers.txt"

echo
if [ "$campaign" = 1 ]; then
  echo "(reached: whether the target ran all its $runs inputs within ${seconds} s)"
  printf '%-28s %11s %8s %6s %7s  %5s %7s  %s\n' target inputs exec/s cov ft files reached "corpus (minimised)"
else
  printf '%-28s %11s %8s %6s %7s\n' target inputs exec/s cov ft
fi
for row in "${report[@]}"; do echo "$row"; done
if [ ${#findings[@]} -gt 0 ]; then
  echo
  echo "fuzz: findings (each is a seed now, replayed by its target's test until the fault is fixed):"
  for f in "${findings[@]}"; do echo "  $f"; done
  exit 1
fi
echo "fuzz: every target ran clean"
