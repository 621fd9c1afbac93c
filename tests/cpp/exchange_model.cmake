# The model exchange of docs/exchanges.md: docs/model-exchange/ holds a made-up exchange, "newex", laid out as the
# repository (a new exchange begins as a copy of it over the repository's root, renamed). Every .cpp of it (its
# module, factory unit, stand-ins and tests) is compiled here, with its include directories ahead of the
# repository's, so that the model keeps compiling on the kit as the kit changes. Its objects are linked into nothing
# and its tests are not run: newex is no market of the product (it has no row in src/zq_core/domain/exchange_list.h,
# nor in the factories). Two units: the module's files in one batch, the rest (factory unit, stand-ins, tests) in
# the other.
set(kn_model_dir "${PROJECT_SOURCE_DIR}/docs/model-exchange")
file(GLOB_RECURSE kn_model_sources CONFIGURE_DEPENDS "${kn_model_dir}/*.cpp")
add_library(exchange_model OBJECT ${kn_model_sources})
target_include_directories(exchange_model BEFORE PRIVATE "${kn_model_dir}/src" "${kn_model_dir}/tests/cpp")
target_include_directories(exchange_model PRIVATE "${PROJECT_SOURCE_DIR}/tests/cpp")
target_link_libraries(exchange_model PRIVATE ri_vevizidav_client test_support kn_test_common GTest::gtest GTest::gmock)
# Compiled as the test programs are (position-independent as an executable's code), so that it takes their
# precompiled header.
set_target_properties(exchange_model PROPERTIES POSITION_INDEPENDENT_CODE OFF)
target_compile_options(exchange_model PRIVATE -fPIE ${KN_TEST_COMPILE_OPTIONS})
get_property(kn_model_pch GLOBAL PROPERTY KN_TEST_PCH_HOST)
target_precompile_headers(exchange_model REUSE_FROM ${kn_model_pch})
kn_unity_batches(exchange_model 0)
set_target_properties(exchange_model PROPERTIES UNITY_BUILD_MODE GROUP)
foreach(source IN LISTS kn_model_sources)
  set(group exchange_model_tests)
  if(source MATCHES "/src/ri_vevizidav/newex/")
    set(group exchange_model_module)
  endif()
  set_source_files_properties("${source}" TARGET_DIRECTORY exchange_model PROPERTIES UNITY_GROUP ${group})
endforeach()
add_dependencies(cpp_tests exchange_model)
