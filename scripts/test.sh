#!/usr/bin/env bash
# Builds and runs every test: the normal build (warnings as errors), clang-tidy over src/
# (.clang-tidy: the naming style and a few bugprone checks; any finding fails), the suite,
# the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and a short libFuzzer
# run of every fuzz target. Set MST_SKIP_TIDY=1, MST_SKIP_SANITIZE=1 or MST_SKIP_FUZZ=1 to
# leave a stage out while developing.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== build"
cmake -S . -B build -G Ninja -DMST_WERROR=ON >/dev/null
cmake --build build -j "$jobs"

if [ "${MST_SKIP_TIDY:-0}" != 1 ]; then
  echo "== clang-tidy"
  # Every source file of src/ as the build compiles it (build/compile_commands.json), after
  # the build so that Qt's generated headers exist; the generated files themselves and the
  # tests are outside its scope. On a finding only the findings are printed.
  log=build/clang-tidy.log
  if ! run-clang-tidy -p build -j "$jobs" -quiet "$PWD/src/" >"$log" 2>&1; then
    grep -v -e '^clang-tidy' -e 'warnings generated' -e '^Suppressed' -e '^Use -header-filter' "$log" || true
    echo "clang-tidy: findings above (the whole output is in $log)"
    exit 1
  fi
  echo "clang-tidy: clean"
fi

echo "== tests"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300

if [ "${MST_SKIP_SANITIZE:-0}" != 1 ]; then
  echo "== sanitizer build"
  cmake -S . -B build-asan -G Ninja -DMST_WERROR=ON -DMST_SANITIZE=ON -DMST_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build build-asan -j "$jobs"
  echo "== sanitizer tests"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600
fi

if [ "${MST_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== fuzzers"
  scripts/fuzz.sh "${MST_FUZZ_SECONDS:-15}"
fi
