# One warning list for every target, and the helper that registers a GoogleTest executable.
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

# vorel_add_test(NAME source...): a test executable linked with the support library, GoogleTest
# and the shared test helpers; its cases are registered with CTest one by one.
function(vorel_add_test name)
  if(NOT VOREL_TESTS)
    return()
  endif()
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vorel_support vorel_hal_common vorel_hal vorel_testing GTest::gtest_main GTest::gmock)
  vorel_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VORELHAL_DEVICE=")
endfunction()

if(VOREL_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  enable_testing()
endif()

# vorel_add_hal_test(NAME source...): a test of the exports that loads the real libVorelHAL.so
# with dlopen. It does not link the library's objects, so nothing shadows the exports; like an
# application it brings its own DString of the same layout for the strings it hands over.
function(vorel_add_hal_test name)
  if(NOT VOREL_TESTS)
    return()
  endif()
  add_executable(${name} ${ARGN}
    ${PROJECT_SOURCE_DIR}/strings/dstring.cc ${PROJECT_SOURCE_DIR}/runtime/fatal_report.cc)
  target_link_libraries(${name} PRIVATE vorel_testing GTest::gtest_main GTest::gmock)
  vorel_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VORELHAL_DEVICE=")
endfunction()

# vorel_add_fuzzer(NAME source...): a libFuzzer target over the support library; its seed corpus
# is fuzz/corpus/NAME/ (scripts/fuzz runs every target briefly).
function(vorel_add_fuzzer name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vorel_support)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  vorel_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
endfunction()

# vorel_add_benchmark(NAME source...): a Google Benchmark executable; scripts/bench runs them all.
# Benchmarks are named workload/case/implementation ("ours" for this library).
function(vorel_add_benchmark name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vorel_support benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/benchmarks)
endfunction()
