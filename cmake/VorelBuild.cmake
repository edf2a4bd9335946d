# One warning list for every target, and the helpers that declare the test, fuzzer and benchmark
# executables, so that each kind links and registers the same way wherever it is declared. The
# test helpers do nothing when the tests are not built, so folders declare their tests unguarded.
include_guard()

function(vorel_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
  # HAL_VorelHAL_Version returns a DString& under its undecorated name by design.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:Clang>:-Wno-return-type-c-linkage>)
  if(VOREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The part both kinds of test executable share: the sources, the shared test helpers, GoogleTest,
# the libraries given after LIBRARIES (the peers the tests compare with), and every case registered
# with CTest one by one, labelled with its executable's name (`ctest -L`).
function(vorel_test_executable name)
  cmake_parse_arguments(PARSE_ARGV 1 test "" "" "LIBRARIES")
  add_executable(${name} ${test_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE vorel_testing GTest::gtest_main GTest::gmock
                        ${test_LIBRARIES})
  vorel_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VORELHAL_DEVICE=" LABELS ${name})
endfunction()

# vorel_add_test(NAME source... [LIBRARIES library...]): a test executable linked with the support
# library and the HAL's objects, whose internals it reaches.
function(vorel_add_test name)
  if(VOREL_TESTS)
    vorel_test_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE vorel_support vorel_hal_common vorel_hal)
  endif()
endfunction()

# vorel_add_hal_test(NAME source... [LIBRARIES library...]): a test of the exports that loads the
# real libVorelHAL.so with dlopen. It does not link the library's objects, so nothing shadows the
# exports; like an application it brings its own DString of the same layout for the strings it
# hands over.
function(vorel_add_hal_test name)
  if(VOREL_TESTS)
    vorel_test_executable(${name} ${PROJECT_SOURCE_DIR}/strings/dstring.cc
      ${PROJECT_SOURCE_DIR}/runtime/fatal_report.cc ${ARGN})
  endif()
endfunction()

# vorel_add_fuzzer(NAME_fuzzer source...): a libFuzzer target over the support library; its seed
# corpus is fuzz/corpus/NAME_fuzzer/ (scripts/fuzz runs every target briefly).
function(vorel_add_fuzzer name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vorel_support)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  vorel_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
endfunction()

# vorel_add_benchmark(AREA_bench source...): a Google Benchmark executable; scripts/bench runs
# them all. Benchmarks are named workload/case/implementation ("ours" for this library).
function(vorel_add_benchmark name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vorel_support benchmark::benchmark)
  vorel_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/benchmarks)
endfunction()
