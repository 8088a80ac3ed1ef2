# mst_fuzz_target(NAME name SOURCES ... LIBS ... [SEEDS dir])
#
# With MST_FUZZ the target is a libFuzzer program (run it by hand or from scripts/fuzz.sh).
# Without it the same entry point is linked with a replay driver and registered as a test:
# it feeds the seed files and a fixed number of deterministic mutations of them, so every
# ordinary test run (and the sanitizer run) exercises the decoder on hostile input.
function(mst_fuzz_target)
  cmake_parse_arguments(F "" "NAME;SEEDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set(seed_dir "${F_SEEDS}")
  if(NOT seed_dir)
    set(seed_dir "${CMAKE_CURRENT_SOURCE_DIR}/seeds/${F_NAME}")
  endif()
  if(MST_FUZZ)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    file(APPEND ${PROJECT_BINARY_DIR}/fuzzers.txt "${CMAKE_BINARY_DIR}/bin/${F_NAME} ${seed_dir}\n")
    set_property(GLOBAL APPEND PROPERTY MST_FUZZERS ${F_NAME})
  else()
    target_sources(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    add_test(NAME ${F_NAME} COMMAND ${F_NAME} ${seed_dir})
    set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz ENVIRONMENT
      "MST_PROTOCOL_SETTINGS=${PROJECT_BINARY_DIR}/share/mobilesetuptool/protocol.conf")
  endif()
endfunction()

# mst_bench(NAME name SOURCES ... LIBS ...): a Google Benchmark program; never a test.
function(mst_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT MST_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
