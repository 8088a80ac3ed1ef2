# mst_fuzz_target(NAME name SOURCES ... LIBS ... [SEEDS dir])
#
# Every fuzz target is one program with the replay driver's main (replay_main.cpp), registered
# as a test: `NAME --replay SEEDS CORPUS` feeds the seed files (hand-made inputs and the
# findings of earlier runs), the minimised corpus the fuzz campaigns keep (corpus/NAME beside
# seeds/, when there is one) and a fixed number of deterministic mutations of them, so
# every ordinary test run (and the sanitizer run) exercises the decoder on hostile input.
# With MST_FUZZ the same program also links libFuzzer (without its main): given anything but
# --replay it is an ordinary libFuzzer program (scripts/fuzz.sh runs it), and fuzzers.txt
# lists each program with its seeds and corpus folders.
if(MST_FUZZ)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} --print-runtime-dir
                  OUTPUT_VARIABLE mst_clang_runtime_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
  find_library(MST_LIBFUZZER_NO_MAIN NAMES clang_rt.fuzzer_no_main-${CMAKE_SYSTEM_PROCESSOR}
               PATHS ${mst_clang_runtime_dir} NO_DEFAULT_PATH)
  if(NOT MST_LIBFUZZER_NO_MAIN)
    message(FATAL_ERROR "libFuzzer (libclang_rt.fuzzer_no_main) not found in ${mst_clang_runtime_dir}: "
                        "install the clang runtime package (libclang-rt-14-dev)")
  endif()
endif()

function(mst_fuzz_target)
  cmake_parse_arguments(F "" "NAME;SEEDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set(seed_dir "${F_SEEDS}")
  if(NOT seed_dir)
    set(seed_dir "${CMAKE_CURRENT_SOURCE_DIR}/seeds/${F_NAME}")
  endif()
  set(corpus_dir "${CMAKE_CURRENT_SOURCE_DIR}/corpus/${F_NAME}")
  if(MST_FUZZ)
    target_compile_options(${F_NAME} PRIVATE ${MST_FUZZ_INSTRUMENTATION})
    target_compile_definitions(${F_NAME} PRIVATE MST_LIBFUZZER)
    target_link_libraries(${F_NAME} PRIVATE ${MST_LIBFUZZER_NO_MAIN})
    file(APPEND ${PROJECT_BINARY_DIR}/fuzzers.txt "${CMAKE_BINARY_DIR}/bin/${F_NAME} ${seed_dir} ${corpus_dir}\n")
    set_property(GLOBAL APPEND PROPERTY MST_FUZZERS ${F_NAME})
  endif()
  add_test(NAME ${F_NAME} COMMAND ${F_NAME} --replay ${seed_dir} ${corpus_dir})
  set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz ENVIRONMENT
    "MST_PROTOCOL_SETTINGS=${PROJECT_BINARY_DIR}/share/mobilesetuptool/protocol.conf")
endfunction()

# mst_bench(NAME name SOURCES ... LIBS ...): a benchmark program (Google Benchmark is linked
# for those that use it); never a test. benchmarks.txt lists every one for scripts/bench.sh,
# which runs them all and collects the figures they print (tests/bench/figure.h).
function(mst_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT MST_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_include_directories(${B_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  file(APPEND ${PROJECT_BINARY_DIR}/benchmarks.txt "${CMAKE_BINARY_DIR}/bin/${B_NAME}\n")
  set_property(GLOBAL APPEND PROPERTY MST_BENCHMARKS ${B_NAME})
endfunction()
