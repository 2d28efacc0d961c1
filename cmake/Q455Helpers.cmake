# q455_add_test(<name> SOURCES ... [LIBS ...])
# A GoogleTest executable registered with CTest, one CTest entry per test case.
function(q455_add_test name)
  if(NOT Q455_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  if(Q455_WINE)
    # Under Wine each start costs a good part of a second: one CTest entry
    # per program, whose output names every failing case.
    add_test(NAME ${name} COMMAND ${name})
    q455_wine_tests(${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}.")
  endif()
endfunction()

# q455_add_fuzzer(<name> SOURCES ... [LIBS ...] [SEEDS dir...])
# A libFuzzer target with its inputs beside its sources:
#   fuzz/corpus/<name>/       the kept corpus, merged by scripts/fuzz.sh
#   fuzz/regressions/<name>/  inputs that once broke the code, kept for good
#   fuzz/<name>.dict          a dictionary, when the format has magic values
#   SEEDS                     hand-made inputs that other tests read as well
# In the fuzz build the target runs under CTest for Q455_FUZZ_SECONDS,
# starting from all of them, and is listed in fuzz-targets.tsv for
# scripts/fuzz.sh. In the test builds the same entry point is linked with a
# plain driver that replays the corpus, the regressions and the seeds once,
# so every build checks them.
function(q455_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
  set(corpus "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name}")
  set(regressions "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions/${name}")
  set(dict "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}.dict")
  set(inputs "")
  foreach(dir IN ITEMS "${corpus}" "${regressions}" ${ARG_SEEDS})
    if(IS_DIRECTORY "${dir}")
      list(APPEND inputs "${dir}")
    endif()
  endforeach()

  if(Q455_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    # New inputs of a bounded run go to the build folder, never the sources.
    set(work "${CMAKE_BINARY_DIR}/fuzz/${name}-corpus")
    file(MAKE_DIRECTORY "${work}")
    set(options -rss_limit_mb=2048 -timeout=20 -print_final_stats=1
                -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/${name}-)
    if(EXISTS "${dict}")
      list(APPEND options -dict=${dict})
    endif()
    add_test(NAME fuzz.${name}
             COMMAND ${name} -max_total_time=${Q455_FUZZ_SECONDS} ${options} "${work}" ${inputs})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 900 ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1")
    # Every kept input once, with this build's sanitizers, before any fuzzing.
    if(inputs)
      add_test(NAME fuzz_inputs.${name} COMMAND ${name} -runs=0 ${options} ${inputs})
      set_tests_properties(fuzz_inputs.${name} PROPERTIES ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1")
    endif()
    # One line per target for scripts/fuzz.sh: name, program, kept corpus,
    # dictionary (or -), and the folders it only reads.
    if(NOT EXISTS "${dict}")
      set(dict "-")
    endif()
    set(readOnly ${inputs})
    list(REMOVE_ITEM readOnly "${corpus}")
    file(APPEND "${Q455_FUZZ_MANIFEST}"
         "${name}\t${CMAKE_BINARY_DIR}/fuzz/${name}\t${corpus}\t${dict}\t${readOnly}\n")
  elseif(Q455_BUILD_TESTS)
    add_executable(${name}_replay ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tools/fuzz_replay/replay_main.cpp)
    target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS})
    target_include_directories(${name}_replay SYSTEM PRIVATE ${Q455_FUZZER_HEADERS})
    if(inputs)
      add_test(NAME fuzz_replay.${name} COMMAND ${name}_replay ${inputs})
      set_tests_properties(fuzz_replay.${name} PROPERTIES ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1")
      if(Q455_WINE)
        q455_wine_tests(fuzz_replay.${name})
      endif()
    endif()
  endif()
endfunction()
