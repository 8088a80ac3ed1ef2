#!/usr/bin/env bash
# Builds and runs every test: one build of everything by clang under AddressSanitizer and
# UndefinedBehaviorSanitizer with warnings as errors (build-asan/, see scripts/ci_tree.sh), in
# which the libraries also carry libFuzzer's coverage instrumentation, so that the same
# objects serve the suite and the fuzz targets and the tree is compiled once; clang-tidy over
# src/ (.clang-tidy: the naming style and a few bugprone checks; any finding fails); the whole
# suite in that build (each fuzz target replays its seeds and corpus there); and a short
# libFuzzer run of every fuzz target. Each stage prints how long it took.
# MST_FULL=1 first builds and runs the suite optimised with the default compiler as well
# (build/, what developers use). Set MST_SKIP_TIDY=1 or MST_SKIP_FUZZ=1 to leave a stage out
# while developing; MST_FUZZ_SECONDS sets each fuzz target's run (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
. scripts/ci_tree.sh

stages=()
stage_name=""
stage_start=0
# stage NAME: ends the stage before (printing its duration) and starts NAME.
stage() {
  end_stage
  stage_name=$1
  stage_start=$SECONDS
  echo "== $stage_name"
}
end_stage() {
  [ -n "$stage_name" ] || return 0
  local took=$((SECONDS - stage_start))
  local line
  line=$(printf '%-34s %3d min %02d s' "$stage_name" $((took / 60)) $((took % 60)))
  echo "-- $line"
  stages+=("$line")
  stage_name=""
}
summary() {
  local status=$?
  [ -n "$stage_name" ] && { [ "$status" = 0 ] || stage_name="$stage_name (failed)"; end_stage; }
  echo "== durations"
  for line in "${stages[@]}"; do echo "   $line"; done
  printf '   %-34s %3d min %02d s\n' "all" $((SECONDS / 60)) $((SECONDS % 60))
}
trap summary EXIT

if [ "${MST_FULL:-0}" = 1 ]; then
  stage "optimised build"
  cmake -S . -B build -G Ninja -DMST_WERROR=ON >/dev/null
  cmake --build build -j "$jobs"
  stage "optimised tests"
  ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300
fi

stage "build (clang, sanitizers, fuzzers)"
configure_ci_tree
cmake --build "$ci_tree" -j "$jobs"

if [ "${MST_SKIP_TIDY:-0}" != 1 ]; then
  stage "clang-tidy"
  # Every source file of src/ as the build compiles it ($ci_tree/compile_commands.json),
  # after the build so that Qt's generated headers exist; the generated files themselves and
  # the tests are outside its scope. On a finding only the findings are printed.
  log=$ci_tree/clang-tidy.log
  if ! run-clang-tidy -p "$ci_tree" -j "$jobs" -quiet "$PWD/src/" >"$log" 2>&1; then
    grep -v -e '^clang-tidy' -e 'warnings generated' -e '^Suppressed' -e '^Use -header-filter' "$log" || true
    echo "clang-tidy: findings above (the whole output is in $log)"
    exit 1
  fi
  echo "clang-tidy: clean"
fi

stage "tests (under the sanitizers)"
# Twice as many tests as cores: most of the suite's time is spent waiting, on the waits the
# printer protocol mandates and on the simulator's replies, not computing.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$ci_tree" -j "$((jobs * 2))" --output-on-failure --timeout 600

if [ "${MST_SKIP_FUZZ:-0}" != 1 ]; then
  stage "fuzzers (${MST_FUZZ_SECONDS:-5} s each)"
  scripts/fuzz.sh "${MST_FUZZ_SECONDS:-5}"
fi
end_stage
