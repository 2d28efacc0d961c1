# Tests of a Windows cross build that run under Wine (the win64 preset).
#
# Every program runs through scripts/wine-run.sh in a private prefix inside
# the build folder. A fixture creates the prefix once per run and puts the
# libraries loaded from the system folder (the scaling library, the printer
# monitor) into Wine's, where their callers look for them as on Windows; the
# cleanup ends the prefix's server.
set(Q455_WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix")
# Programs that need a display run in a copy of the prefix made at set-up,
# one at a time, so that the others go on beside them in the first one.
set(Q455_WINE_DISPLAY_PREFIX "${CMAKE_BINARY_DIR}/wineprefix-display")
# Printing through a CUPS scheduler has a copy of its own too: every Wine
# process that starts reloads the prefix's printers from the CUPS it sees,
# and a test program without the scheduler would drop the queues that the
# printing test has just added.
set(Q455_WINE_PRINT_PREFIX "${CMAKE_BINARY_DIR}/wineprefix-print")
set(Q455_WINE_PREFIX_COPIES
    "Q455_WINE_DISPLAY_PREFIX=${Q455_WINE_DISPLAY_PREFIX}" "Q455_WINE_PRINT_PREFIX=${Q455_WINE_PRINT_PREFIX}")
set(Q455_WINE_RUN "${PROJECT_SOURCE_DIR}/scripts/wine-run.sh")
set(CMAKE_CROSSCOMPILING_EMULATOR "${Q455_WINE_RUN};${Q455_WINE_PREFIX}")

# q455_add_wine_prefix_fixture(<dll target>...): the DLLs the prefix's
# system folder holds. Called once every one of those targets exists.
function(q455_add_wine_prefix_fixture)
  set(dlls "")
  foreach(target IN LISTS ARGN)
    list(APPEND dlls $<TARGET_FILE:${target}>)
  endforeach()
  add_test(NAME wine.prefix.setup COMMAND ${Q455_WINE_RUN} ${Q455_WINE_PREFIX} --setup ${dlls})
  set_tests_properties(wine.prefix.setup PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300
                       ENVIRONMENT "${Q455_WINE_PREFIX_COPIES}")
  add_test(NAME wine.prefix.stop COMMAND ${Q455_WINE_RUN} ${Q455_WINE_PREFIX} --stop)
  set_tests_properties(wine.prefix.stop PROPERTIES FIXTURES_CLEANUP wine_prefix
                       ENVIRONMENT "${Q455_WINE_PREFIX_COPIES}")
endfunction()
# q455_wine_display_tests(<test>...): tests whose program shows windows: a
# private Xvfb each, in the display prefix, one at a time (and beside the
# tests without a display).
function(q455_wine_display_tests)
  foreach(test IN LISTS ARGN)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                 "Q455_WINE_DISPLAY=xvfb" "Q455_WINE_DISPLAY_PREFIX=${Q455_WINE_DISPLAY_PREFIX}")
    set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK wine_display)
  endforeach()
endfunction()

# q455_wine_tests(<test>...): the tests run in the prefix.
function(q455_wine_tests)
  foreach(test IN LISTS ARGN)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix)
  endforeach()
endfunction()
