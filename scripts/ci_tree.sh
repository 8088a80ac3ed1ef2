# Sourced by scripts/test.sh and scripts/fuzz.sh: the one tree they share, build-asan/ (or
# MST_CI_BUILD_DIR). It is compiled once, by clang, under AddressSanitizer and
# UndefinedBehaviorSanitizer with warnings as errors; the libraries also carry libFuzzer's
# coverage instrumentation, so the same objects serve the whole suite (which links
# GoogleTest) and the fuzz targets (which link libFuzzer). It is not optimised: clang takes
# about twice as long over the command line's and the tests' templates at -O1, and the build
# is most of the run; line tables are all a sanitizer report needs of the debug information.
ci_tree=${MST_CI_BUILD_DIR:-build-asan}
# A compiler cache, where there is one, serves every checkout of the tree alike: paths are
# taken relative to it, and debug information does not tie an object to one build folder.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

configure_ci_tree() {
  # A tree configured before with another compiler (gcc, before the suite and the fuzzers
  # shared one build) is configured afresh: CMake keeps a cache's compiler.
  if [ -f "$ci_tree/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$ci_tree/CMakeCache.txt"; then
    echo "$ci_tree was configured for another compiler: configuring it for clang"
    rm -rf "$ci_tree/CMakeCache.txt" "$ci_tree/CMakeFiles"
  fi
  CC=clang CXX=clang++ cmake -S . -B "$ci_tree" -G Ninja -DMST_WERROR=ON -DMST_FUZZ=ON -DMST_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -gline-tables-only" >/dev/null
}
