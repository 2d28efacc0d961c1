# q455_add_test(<name> SOURCES ... [LIBS ...])
# A GoogleTest executable registered with CTest, one CTest entry per test case.
function(q455_add_test name)
  if(NOT Q455_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}.")
endfunction()

# q455_add_fuzzer(<name> SOURCES ... [LIBS ...] [CORPUS dir])
# A libFuzzer target, built only in the fuzz build, and run by CTest for
# Q455_FUZZ_SECONDS so the test command stays bounded.
function(q455_add_fuzzer name)
  if(NOT Q455_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus")
  file(MAKE_DIRECTORY "${work}")
  set(dirs "${work}")
  if(ARG_CORPUS)
    list(APPEND dirs "${ARG_CORPUS}")
  endif()
  add_test(NAME fuzz.${name}
           COMMAND ${name} -max_total_time=${Q455_FUZZ_SECONDS} -rss_limit_mb=2048
                   -timeout=20 -print_final_stats=1 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-
                   ${dirs})
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 900)
endfunction()
