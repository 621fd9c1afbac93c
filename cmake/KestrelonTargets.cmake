# The headers nearly every unit parses: the standard library's common ones and, in a target that links Asio
# (platform_asio, directly or through its other libraries), the coroutine headers every asynchronous interface
# includes. Parsing them took about a second of each unit's compile time. Every test program and every library of
# at least KN_PCH_MIN_SOURCES units compiles them once (about four seconds and 90 MB); smaller libraries parse them.
set(KN_COMMON_PCH <algorithm> <array> <atomic> <chrono> <cmath> <deque> <expected> <functional> <limits> <map>
                  <memory> <mutex> <optional> <span> <string> <string_view> <unordered_map> <variant> <vector>)
set(KN_ASIO_PCH <boost/asio/awaitable.hpp> <boost/asio/use_awaitable.hpp> <boost/asio/this_coro.hpp>)
set(KN_PCH_MIN_SOURCES 8)

# Sets <out> to TRUE when one of the targets links platform_asio, directly or through the libraries they link.
function(kn_links_asio out)
  set(pending ${ARGN})
  set(seen)
  set(found FALSE)
  while(pending AND NOT found)
    list(POP_FRONT pending dep)
    if(dep STREQUAL "platform_asio")
      set(found TRUE)
    elseif(TARGET ${dep} AND NOT dep IN_LIST seen AND NOT dep MATCHES "::")
      list(APPEND seen ${dep})
      get_target_property(linked ${dep} INTERFACE_LINK_LIBRARIES)
      if(linked)
        list(APPEND pending ${linked})
      endif()
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The precompiled headers of a target with the given sources that links the given targets: `extra` first (a test
# program's GoogleTest), then the common ones, then Asio's where the target links it. A target without `extra` and
# with fewer than KN_PCH_MIN_SOURCES units has none.
function(kn_precompile name sources deps extra)
  list(LENGTH sources count)
  if(NOT extra AND count LESS KN_PCH_MIN_SOURCES)
    return()
  endif()
  kn_links_asio(asio ${deps})
  set(headers ${extra} ${KN_COMMON_PCH})
  if(asio)
    list(APPEND headers ${KN_ASIO_PCH})
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# The exchanges: the folders of src/ri_vevizidav/ other than the factory's (client).
file(GLOB kn_exchange_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/ri_vevizidav/*")
set(KN_EXCHANGES)
foreach(dir IN LISTS kn_exchange_dirs)
  get_filename_component(exchange "${dir}" NAME)
  if(IS_DIRECTORY "${dir}" AND NOT exchange STREQUAL "client")
    list(APPEND KN_EXCHANGES ${exchange})
  endif()
endforeach()

# The headers whose direct includers batch apart (kn_unity_batches): the adapters' order record, which every
# exchange's conversions and operations and their tests build or read, beside files of theirs that do not, and the
# unified adapter, which awaits it for the tests that wrap a market client themselves (docs/exchanges.md, "The
# headers whose edit rebuilds most of the tree").
set(KN_UNITY_APART_HEADERS "zq_core/domain/unified_order.h" "ri_vevizidav/client/unified_adapter.h")

# Compiles the target in batches (CMake's unity build): `size` of its files, in the order of its sources, form one
# unit (0: all of them). In a batch a file is no longer the main file, so GCC warns when a type of its anonymous
# namespace is part of a type with linkage (a coroutine's frame, a trait specialised for it); each batch is compiled
# once, so no second definition can differ.
# A target that holds files of several exchanges beside shared ones (the factory's units, the stand-ins, the factory
# tests: a file named after its exchange, `<exchange>.cpp` or `<exchange>_*.cpp`) batches each exchange's files
# apart from the others': a new exchange's files make batches of their own and move no other file's batch, whatever
# its name sorts before. A shared file added still moves the later shared batches.
# In a target of batches (`size` above 0), the files that include one of KN_UNITY_APART_HEADERS themselves batch
# among each other, apart from the rest of their group (still in path order): an edit of such a header then
# recompiles the files that use it and none of their neighbours. Which files include one is read when the build is
# configured; a file that starts or stops including one changes its batch at the next configuration (a file added,
# a CMake file changed), and until then only costs the neighbours it keeps.
# A batch includes its files by paths relative to itself (CMake 4.0 and later), so that the same sources in another
# folder preprocess alike and hit the compiler cache.
function(kn_unity_batches name size)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size} UNITY_BUILD_RELOCATABLE ON)
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  get_target_property(sources ${name} SOURCES)
  get_target_property(source_dir ${name} SOURCE_DIR)
  list(TRANSFORM KN_UNITY_APART_HEADERS REPLACE "\\." "\\\\." OUTPUT_VARIABLE apart)
  list(JOIN apart "|" apart)
  set(groups)
  foreach(source IN LISTS sources)
    get_filename_component(stem "${source}" NAME_WE)
    string(REGEX REPLACE "_.*" "" prefix "${stem}")
    if(source MATCHES "\\.(cpp|cc|cxx)$")
      set(group shared)
      if(prefix IN_LIST KN_EXCHANGES)
        set(group ${prefix})
      endif()
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${source_dir}")
      # A source the build generates (not there yet at configuration) includes none of them.
      if(size GREATER 0 AND apart AND EXISTS "${source}")
        file(STRINGS "${source}" includes_apart REGEX "^#include \"(${apart})\"")
        if(includes_apart)
          string(APPEND group "_apart")
        endif()
      endif()
      list(APPEND kn_group_${group} "${source}")
      if(NOT group IN_LIST groups)
        list(APPEND groups ${group})
      endif()
    endif()
  endforeach()
  list(LENGTH groups group_count)
  if(group_count LESS 2)
    return()  # one kind of file: CMake's batches of `size` in source order
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD_MODE GROUP)
  foreach(group IN LISTS groups)
    set(index 0)
    set(batch 0)
    foreach(source IN LISTS kn_group_${group})
      # A file with definitions or options of its own is compiled alone by CMake; it takes no place in a batch.
      get_source_file_property(alone "${source}" TARGET_DIRECTORY ${name} COMPILE_DEFINITIONS)
      if(alone)
        continue()
      endif()
      if(size GREATER 0 AND index EQUAL size)
        set(index 0)
        math(EXPR batch "${batch} + 1")
      endif()
      set_source_files_properties("${source}" TARGET_DIRECTORY ${name} PROPERTIES UNITY_GROUP "${group}_${batch}")
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
endfunction()

# Libraries compile in batches (CMake's unity build) as the test programs do: KN_LIBRARY_UNITY_BATCH_SIZE of a
# library's files, in path order, form one unit, which parses the shared headers and generates the shared inline
# code (Asio, the record and coroutine templates) once. Four files to a batch took the libraries' units from about
# 1600 to 1080 CPU seconds in a cold build (422 units to 137), the longest unit being about 27 seconds.
# Files of one library therefore keep no two helpers of the same name in the same namespace. A file added moves the
# later batches of its library (of its exchange's files alone, in the factory library: kn_unity_batches); batchings
# that keep every batch steady cost more than they save (docs/decisions.md).
set(KN_LIBRARY_UNITY_BATCH_SIZE 4 CACHE STRING "Library files compiled together as one unit (0: a whole library)")

# One static library per source directory; its sources are every .cpp below its directories. BATCH gives a library
# whose files are each heavy a smaller batch than KN_LIBRARY_UNITY_BATCH_SIZE.
#   kn_library(<name> DIR <dirs under src/...> [DEPS <targets...>] [PCH <headers...>] [BATCH <files>])
function(kn_library name)
  cmake_parse_arguments(ARG "" "BATCH" "DIR;DEPS;PCH" ${ARGN})
  if(NOT DEFINED ARG_BATCH)
    set(ARG_BATCH ${KN_LIBRARY_UNITY_BATCH_SIZE})
  endif()
  set(sources)
  foreach(dir IN LISTS ARG_DIR)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp")
    list(APPEND sources ${dir_sources})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    kn_precompile(${name} "${sources}" "${ARG_DEPS}" "${ARG_PCH}")
    kn_unity_batches(${name} ${ARG_BATCH})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# GoogleTest, precompiled once per test target with the common headers above: it alone took about three seconds of
# each test unit's compile time. With it, GoogleTest's printers of the domain's values (tests/cpp/support/printers.h),
# which every test unit must see alike.
set(KN_TEST_PCH <gtest/gtest.h> "${PROJECT_SOURCE_DIR}/tests/cpp/support/printers.h")

# Test code (test programs, their stand-ins and helpers): light optimisation and no debug information in the
# Develop and RelWithDebInfo builds. -O2 and line tables took about half of a test unit's compile time, and test code
# runs once per test. Other build types (Debug for the sanitizers, Release for benchmarks) compile test code like the
# rest.
set(KN_TEST_COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-Og;-g0>" "$<$<CONFIG:Develop>:-g0>")

# Test programs compile in batches (CMake's unity build): KN_TEST_UNITY_BATCH_SIZE of a program's files, in path
# order, form one unit. A test unit spent about half its time parsing the same headers and most of the rest
# generating the same inline code (Asio, GoogleTest, the record and coroutine templates) as its neighbours; a batch
# does that once. Four files to a batch took the test programs' units from about 940 to 550 CPU seconds in a cold
# build; six saved a little more but made units of about 30 seconds where several exchange client tests meet, and a
# two-core machine waits for its longest unit.
# Each test file keeps its helpers and tests in a namespace named after the file, so that files sharing a unit do
# not see each other's names or using-directives. test_support and the Python module are batched too
# (kn_unity_batches); their files keep distinct names for their helpers, and share the ones that do the same.
set(KN_TEST_UNITY_BATCH_SIZE 4 CACHE STRING "Test files compiled together as one unit (0: a whole program)")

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
  # Every test program compiles with the same definitions (kn_test_common brings Asio's and Boost.JSON's, and the
  # _REENTRANT of -pthread that gRPC's programs get), so one precompiled header serves them all: the first program
  # builds it, the others reuse it (24 took about 130 CPU seconds of a cold build). GCC ignores a precompiled header
  # made with other definitions and says so (-Winvalid-pch).
  if(NOT TARGET kn_test_common)
    add_library(kn_test_common INTERFACE)
    target_link_libraries(kn_test_common INTERFACE platform_asio platform_json)
    target_compile_options(kn_test_common INTERFACE -pthread)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kn_test_common GTest::gtest GTest::gmock test_main)
  get_property(pch_host GLOBAL PROPERTY KN_TEST_PCH_HOST)
  if(pch_host)
    target_precompile_headers(${name} REUSE_FROM ${pch_host})
  else()
    kn_precompile(${name} "${sources}" "${ARG_DEPS};kn_test_common" "${KN_TEST_PCH}")
    set_property(GLOBAL PROPERTY KN_TEST_PCH_HOST ${name})
  endif()
  target_compile_options(${name} PRIVATE ${KN_TEST_COMPILE_OPTIONS})
  kn_unity_batches(${name} ${KN_TEST_UNITY_BATCH_SIZE})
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
# (bench/main: log lines below WARN off). The Develop build compiles them as test code (KN_TEST_COMPILE_OPTIONS):
# it builds them to see that they still build, and `make bench` measures its own Release build. Where the tests are
# built, each executable is also a test (label "bench") that runs each of its benchmarks once, briefly
# (bench/main/runs.h), and fails when one reports an error (scripts/benchmark_errors.py).
#   kn_benchmarks(DIR <dir under bench/> [DEPS <targets...>])
function(kn_benchmarks)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/bench/${ARG_DIR}/*.cpp")
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    string(REGEX REPLACE "^bench_" "" stem "${stem}")
    add_executable(bench_${stem} ${source})
    target_link_libraries(bench_${stem} PRIVATE ${ARG_DEPS} bench_main benchmark::benchmark)
    target_compile_options(bench_${stem} PRIVATE ${KN_TEST_COMPILE_OPTIONS})
    set_target_properties(bench_${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench")
    if(KESTRELON_BUILD_TESTS)
      add_test(NAME bench_${stem}
               COMMAND "${Python_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/scripts/benchmark_errors.py" --run
                       $<TARGET_FILE:bench_${stem}> --benchmark_min_time=0.001)
      set_tests_properties(bench_${stem} PROPERTIES ENVIRONMENT KESTRELON_BENCH_SMOKE=1 LABELS bench)
    endif()
  endforeach()
endfunction()
