#!/usr/bin/env bash
# Builds and runs every test: one build of everything under AddressSanitizer and
# UndefinedBehaviorSanitizer with warnings as errors, clang-tidy over src/ (.clang-tidy: the
# naming style and a few bugprone checks; any finding fails), the whole suite in that build,
# and a short libFuzzer run of every fuzz target. Two cores build the tree once in about a
# quarter of an hour, so the suite runs once, where it finds the most: under the sanitizers.
# MST_FULL=1 first builds and runs the suite optimised as well (build/, what developers use).
# Set MST_SKIP_TIDY=1 or MST_SKIP_FUZZ=1 to leave a stage out while developing;
# MST_FUZZ_SECONDS sets each fuzz target's run (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# A compiler cache, where there is one, serves every checkout of the tree alike: paths are
# taken relative to it, and debug information does not tie an object to one build folder.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

if [ "${MST_FULL:-0}" = 1 ]; then
  echo "== optimised build"
  cmake -S . -B build -G Ninja -DMST_WERROR=ON >/dev/null
  cmake --build build -j "$jobs"
  echo "== optimised tests"
  ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300
fi

echo "== build (AddressSanitizer and UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -G Ninja -DMST_WERROR=ON -DMST_SANITIZE=ON -DMST_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j "$jobs"

if [ "${MST_SKIP_TIDY:-0}" != 1 ]; then
  echo "== clang-tidy"
  # Every source file of src/ as the build compiles it (build-asan/compile_commands.json),
  # after the build so that Qt's generated headers exist; the generated files themselves and
  # the tests are outside its scope. On a finding only the findings are printed.
  log=build-asan/clang-tidy.log
  if ! run-clang-tidy -p build-asan -j "$jobs" -quiet "$PWD/src/" >"$log" 2>&1; then
    grep -v -e '^clang-tidy' -e 'warnings generated' -e '^Suppressed' -e '^Use -header-filter' "$log" || true
    echo "clang-tidy: findings above (the whole output is in $log)"
    exit 1
  fi
  echo "clang-tidy: clean"
fi

echo "== tests (under the sanitizers)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600

if [ "${MST_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== fuzzers"
  scripts/fuzz.sh "${MST_FUZZ_SECONDS:-5}"
fi
