# One static library per source directory; its sources are every .cpp below its directories.
#   kn_library(<name> DIR <dirs under src/...> [DEPS <targets...>] [PCH <headers...>])
function(kn_library name)
  cmake_parse_arguments(ARG "" "" "DIR;DEPS;PCH" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIR)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp")
    list(APPEND sources ${dir_sources})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    if(ARG_PCH)
      target_precompile_headers(${name} PRIVATE ${ARG_PCH})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# The headers nearly every test unit parses, precompiled once per test target: GoogleTest alone took about three
# seconds of each test unit's compile time.
set(KN_TEST_PCH <gtest/gtest.h> <string> <vector> <optional> <memory> <functional> <chrono> <map>)

# Test code (test programs, their stand-ins and helpers) in the default build: light optimisation and no debug
# information. -O2 and line tables took about half of a test unit's compile time, and test code runs once per test;
# the libraries the tests link keep the build type's flags, so the tests exercise the code that ships. Other build
# types (Debug for the sanitizers, Release for benchmarks) compile test code like the rest.
set(KN_TEST_COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-Og;-g0>")

# One GoogleTest executable per test directory; its sources are every .cpp below it, its main the tests' own
# (tests/cpp/support/test_main.h).
# CONNECTS marks a program whose tests open connections (clients, stand-ins): its tests carry the label "connects",
# which `make stress-exit` runs.
#   kn_tests(<name> DIR <dirs under tests/cpp/...> [DEPS <targets...>] [CONNECTS])
function(kn_tests name)
  cmake_parse_arguments(ARG "CONNECTS" "" "DIR;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIR)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/cpp/${dir}/*.cpp")
    list(APPEND sources ${dir_sources})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/cpp")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock test_main)
  target_precompile_headers(${name} PRIVATE ${KN_TEST_PCH})
  target_compile_options(${name} PRIVATE ${KN_TEST_COMPILE_OPTIONS})
  set(labels ${name})
  if(ARG_CONNECTS)
    list(APPEND labels connects)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${labels}")
  # `cpp_tests` builds every test executable and nothing else (the ThreadSanitizer run uses it).
  if(NOT TARGET cpp_tests)
    add_custom_target(cpp_tests)
  endif()
  add_dependencies(cpp_tests ${name})
endfunction()

# One Google Benchmark executable per file under bench/<dir>/, each with the benchmarks' own main
# (bench/main: log lines below WARN off).
#   kn_benchmarks(DIR <dir under bench/> [DEPS <targets...>])
function(kn_benchmarks)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/bench/${ARG_DIR}/*.cpp")
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    string(REGEX REPLACE "^bench_" "" stem "${stem}")
    add_executable(bench_${stem} ${source})
    target_link_libraries(bench_${stem} PRIVATE ${ARG_DEPS} bench_main benchmark::benchmark)
    set_target_properties(bench_${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench")
  endforeach()
endfunction()
