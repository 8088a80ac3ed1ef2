#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for the given seconds
# (default 60). A crash or sanitizer report fails the run and leaves the input in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DMST_FUZZ=ON -DMST_GUI=OFF -DMST_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzzers
while read -r exe seeds; do
  [ -n "$exe" ] || continue
  name=$(basename "$exe")
  corpus=$PWD/build-fuzz/corpus/$name
  mkdir -p "$corpus"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  echo "fuzz: $name for ${seconds}s"
  (cd build-fuzz && "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
    "${dirs[@]}" >"$name.log" 2>&1) || { tail -40 "build-fuzz/$name.log"; exit 1; }
done < build-fuzz/fuzzers.txt
echo "fuzz: every target ran clean"
