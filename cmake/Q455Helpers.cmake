# q455_add_test(<name> SOURCES ... [LIBS ...] [THREADS] [WHOLE_PAGES])
# A GoogleTest executable registered with CTest, one CTest entry per test
# case (per program under Wine and the sanitizers, below).
# THREADS marks tests of code that runs on more than one thread: they carry
# the label "threads", which the ThreadSanitizer build builds and runs.
# WHOLE_PAGES marks tests that print whole pages through the programs and
# compare the pictures: they carry the label "whole_pages", and the
# sanitizer build, whose checks the same code meets in the unit tests and
# the fuzz targets' inputs, leaves them to the host build.
function(q455_add_test name)
  if(NOT Q455_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "THREADS;WHOLE_PAGES" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  q455_test_code(${name})
  set(labels "")
  if(ARG_THREADS)
    set(labels threads)
    q455_threaded_test_targets(${name})
  endif()
  if(ARG_WHOLE_PAGES)
    list(APPEND labels whole_pages)
  endif()
  if(Q455_WINE OR Q455_SANITIZE OR Q455_TSAN)
    # Under Wine each start costs a good part of a second, and under the
    # sanitizers a tenth (their start-up, and the leak check at each exit,
    # which waits for the process to be stopped): one CTest entry per
    # program, whose output names every failing case.
    add_test(NAME ${name} COMMAND ${name})
    if(labels)
      set_tests_properties(${name} PROPERTIES LABELS "${labels}")
    endif()
    if(Q455_WINE)
      q455_wine_tests(${name})
    endif()
  elseif(labels)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}." PROPERTIES LABELS "${labels}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}.")
  endif()
endfunction()

# Test code is compiled once its way in every build: GoogleTest's header
# precompiled once for all test programs, and the test sources (files named
# *_test.cpp or in a tests/ folder) without optimisation, which costs most
# of their compile time and buys nothing. The code under test keeps the
# build's flags: its sources, and any library source a test program lists,
# are compiled as the build says.
set(Q455_TEST_CODE_OPTIONS $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>)

function(q455_test_pch_target)
  if(TARGET q455_test_pch)
    return()
  endif()
  # An executable, compiled like the test programs (position-independent
  # executables, not shared-library code), or its header would not fit them.
  set(main "${CMAKE_BINARY_DIR}/q455_test_pch_main.cpp")
  if(NOT EXISTS "${main}")
    file(WRITE "${main}" "// The precompiled header's own program; never run.\nint main() { return 0; }\n")
  endif()
  add_executable(q455_test_pch "${main}")
  target_link_libraries(q455_test_pch PRIVATE GTest::gtest)
  target_compile_options(q455_test_pch PRIVATE ${Q455_TEST_CODE_OPTIONS})
  target_precompile_headers(q455_test_pch PRIVATE <gtest/gtest.h>)
endfunction()

# q455_test_code(<target>): <target> is a test program; q455_finish_test_code,
# at the end of the top-level list file, gives its test sources the test
# code's flags and the shared precompiled header, and keeps the build's own
# flags, without the header, for every other source it compiles (sources
# added later with target_sources included).
function(q455_test_code target)
  q455_test_pch_target()
  target_precompile_headers(${target} REUSE_FROM q455_test_pch)
  set_property(GLOBAL APPEND PROPERTY Q455_TEST_PROGRAMS ${target})
endfunction()

function(q455_finish_test_code)
  get_property(programs GLOBAL PROPERTY Q455_TEST_PROGRAMS)
  foreach(target IN LISTS programs)
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${folder}" NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE inProject)
      if(inProject MATCHES "(^|/)tests/|_test\\.cpp$")
        set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
                     ${Q455_TEST_CODE_OPTIONS})
      else()
        set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# q455_threaded_test_targets(<target>...): what the tests labelled "threads"
# run, built by the target q455_threaded_tests (the ThreadSanitizer build
# builds only that). Programs a labelled script test runs are named here too.
function(q455_threaded_test_targets)
  if(NOT TARGET q455_threaded_tests)
    add_custom_target(q455_threaded_tests)
  endif()
  add_dependencies(q455_threaded_tests ${ARGN})
endfunction()

# q455_add_fuzzer(<name> SOURCES ... [LIBS ...] [SEEDS dir...] [OPTIONS -flag=value...])
# A libFuzzer target with its inputs beside its sources:
#   fuzz/corpus/<name>/       the kept corpus, merged by scripts/fuzz.sh
#   fuzz/regressions/<name>/  inputs that once broke the code, kept for good
#   fuzz/<name>.dict          a dictionary, when the format has magic values
#   SEEDS                     hand-made inputs that other tests read as well
#   OPTIONS                   further libFuzzer flags for every run of the target
# In the fuzz build the target runs under CTest for Q455_FUZZ_SECONDS,
# starting from all of them, and is listed in fuzz-targets.tsv for
# scripts/fuzz.sh. In the test builds the same entry point is linked with a
# plain driver that replays the corpus, the regressions and the seeds once,
# so every build checks them.
function(q455_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SEEDS;OPTIONS" ${ARGN})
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
    # The fuzz build builds the targets and what they link, nothing else.
    if(NOT TARGET q455_fuzz_targets)
      add_custom_target(q455_fuzz_targets)
    endif()
    add_dependencies(q455_fuzz_targets ${name})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    # New inputs of a bounded run go to the build folder, never the sources.
    set(work "${CMAKE_BINARY_DIR}/fuzz/${name}-corpus")
    file(MAKE_DIRECTORY "${work}")
    set(options -rss_limit_mb=2048 -timeout=20 -print_final_stats=1
                -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/${name}- ${ARG_OPTIONS})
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
    # dictionary (or -), further flags (or -), and the folders it only reads.
    if(NOT EXISTS "${dict}")
      set(dict "-")
    endif()
    set(extra "${ARG_OPTIONS}")
    if(NOT extra)
      set(extra "-")
    endif()
    set(readOnly ${inputs})
    list(REMOVE_ITEM readOnly "${corpus}")
    file(APPEND "${Q455_FUZZ_MANIFEST}"
         "${name}\t${CMAKE_BINARY_DIR}/fuzz/${name}\t${corpus}\t${dict}\t${extra}\t${readOnly}\n")
  elseif(Q455_BUILD_TESTS)
    # The replaying main, compiled once for every target.
    if(NOT TARGET q455_fuzz_replay_main)
      add_library(q455_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/tools/fuzz_replay/replay_main.cpp)
    endif()
    add_executable(${name}_replay ${ARG_SOURCES} $<TARGET_OBJECTS:q455_fuzz_replay_main>)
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

# q455_library_exports(<target> DEF <file.def> [MAP <file.map>])
# The export table of a library that outside callers bind by name. On the
# host the version script MAP keeps everything else hidden. On 64-bit
# Windows the .def is used without the stdcall decoration (one calling
# convention). On 32-bit Windows the .def lists the decorated stdcall names,
# which --kill-at drops from the export table, and the CTest entry
# <target>.exports checks that the table holds exactly those names, each
# popping its arguments. Windows libraries get no "lib" prefix.
function(q455_library_exports target)
  cmake_parse_arguments(ARG "" "DEF;MAP" "" ${ARGN})
  set(def "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DEF}")
  if(NOT Q455_PLATFORM STREQUAL "win32")
    if(ARG_MAP)
      set(map "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_MAP}")
      target_link_options(${target} PRIVATE "-Wl,--version-script=${map}")
      set_target_properties(${target} PROPERTIES LINK_DEPENDS "${map}")
    endif()
  elseif(NOT Q455_WINDOWS_32BIT)
    file(READ "${def}" text)
    # Only the argument sizes go; an ordinal (" @N") stays.
    string(REGEX REPLACE "([A-Za-z0-9_])@[0-9]+" "\\1" text "${text}")
    file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/${ARG_DEF}" "${text}")
    target_sources(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/${ARG_DEF}")
    set_target_properties(${target} PROPERTIES PREFIX "")
  else()
    target_sources(${target} PRIVATE "${def}")
    target_link_options(${target} PRIVATE -Wl,--kill-at)
    set_target_properties(${target} PROPERTIES PREFIX "")
    # CMake finds the toolchain's objdump with the rest of its binutils.
    if(NOT CMAKE_OBJDUMP)
      message(FATAL_ERROR "No objdump for the export check")
    endif()
    add_test(NAME ${target}.exports
             COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DDLL=$<TARGET_FILE:${target}>
                     -DEXPECTED=${def} -P ${PROJECT_SOURCE_DIR}/cmake/CheckDllExports.cmake)
  endif()
endfunction()

# q455_embed_bitmaps(<target> <id>=<file.bmp>...)
# On the host a shared library has no resources: the .bmp files are compiled
# into it as a table (platform/posix/embedded_bitmaps.h) that its resource
# adapter reads. The generated source is rewritten only when it changes.
function(q455_embed_bitmaps target)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded_bitmaps.cpp")
  set(text "// Generated by q455_embed_bitmaps: the bitmaps of ${target}.\n")
  string(APPEND text "#include \"platform/posix/embedded_bitmaps.h\"\n\nnamespace q455::posix {\nnamespace {\n\n")
  set(table "")
  string(REPEAT "." 160 line)
  foreach(entry IN LISTS ARGN)
    if(NOT entry MATCHES "^([0-9]+)=(.+)$")
      message(FATAL_ERROR "q455_embed_bitmaps: expected <id>=<file>, got ${entry}")
    endif()
    set(id "${CMAKE_MATCH_1}")
    set(file "${CMAKE_MATCH_2}")
    file(READ "${file}" hex HEX)
    string(REGEX REPLACE "(..)" "0x\\1," hex "${hex}")
    string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
    string(APPEND text "const uint8_t kBitmap${id}[] = {\n${hex}\n};\n\n")
    string(APPEND table "      {${id}, kBitmap${id}, sizeof kBitmap${id}},\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  endforeach()
  string(APPEND text "}  // namespace\n\nstd::span<const EmbeddedBitmap> ModuleBitmaps() {\n")
  string(APPEND text "  static const EmbeddedBitmap kTable[] = {\n${table}  };\n  return kTable;\n}\n\n}  // namespace q455::posix\n")
  file(WRITE "${out}.new" "${text}")
  configure_file("${out}.new" "${out}" COPYONLY)
  target_sources(${target} PRIVATE "${out}")
endfunction()
