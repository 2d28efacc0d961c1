# A private CUPS scheduler for the tests that print through CUPS (the host's
# CUPS spooler, and Wine's spooler in the Windows builds run under Wine).
#
# One scheduler per test run, in /tmp/q455-cups-<hash of the build folder>,
# started by the setup test cups.scheduler.start and stopped by the cleanup
# test cups.scheduler.stop (scripts/cups-scheduler.sh). A test that needs it
# requires the fixture cups_scheduler and finds it through CUPS_SERVER.
# Each test adds queues of its own (scripts/cups-scheduler.sh queue), since
# a queue's device file holds only the last job printed to it.
# Per directory: the variables below must reach every folder that includes
# this file; the fixture itself is added once (a global property).
include_guard(DIRECTORY)

set(Q455_CUPS_SCHEDULER_SCRIPT "${PROJECT_SOURCE_DIR}/scripts/cups-scheduler.sh")
# The scheduler's folder is below /tmp, one per build folder, not in the
# build folder itself: run as root, cupsd runs the queues' filters as the
# user lp, which must reach the folder through every parent (a clone in a
# private home folder would stop it), and a socket path has at most 107
# bytes.
string(MD5 buildHash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${buildHash}" 0 12 buildHash)
set(Q455_CUPS_SCHEDULER_DIR "/tmp/q455-cups-${buildHash}")
set(Q455_CUPS_SERVER "${Q455_CUPS_SCHEDULER_DIR}/cups.sock")
# The test properties that tie a test to the scheduler, for
# gtest_discover_tests(... PROPERTIES ${Q455_CUPS_SCHEDULER_TEST_PROPERTIES}),
# whose test names exist only at test time.
set(Q455_CUPS_SCHEDULER_TEST_PROPERTIES
    FIXTURES_REQUIRED cups_scheduler
    ENVIRONMENT "CUPS_SERVER=${Q455_CUPS_SERVER}")

# q455_add_cups_scheduler_fixture(): registers the setup and cleanup tests,
# once per build however often it is called.
function(q455_add_cups_scheduler_fixture)
  get_property(done GLOBAL PROPERTY Q455_CUPS_SCHEDULER_FIXTURE)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY Q455_CUPS_SCHEDULER_FIXTURE ON)
  add_test(NAME cups.scheduler.start COMMAND "${Q455_CUPS_SCHEDULER_SCRIPT}" start "${Q455_CUPS_SCHEDULER_DIR}")
  set_tests_properties(cups.scheduler.start PROPERTIES FIXTURES_SETUP cups_scheduler TIMEOUT 60)
  add_test(NAME cups.scheduler.stop COMMAND "${Q455_CUPS_SCHEDULER_SCRIPT}" stop "${Q455_CUPS_SCHEDULER_DIR}")
  set_tests_properties(cups.scheduler.stop PROPERTIES FIXTURES_CLEANUP cups_scheduler TIMEOUT 60)
endfunction()

# q455_needs_cups_scheduler(<test>...): the tests (added with add_test)
# run while the scheduler does, with CUPS_SERVER naming it. The properties
# are appended, so other fixtures and variables of the tests stay.
function(q455_needs_cups_scheduler)
  q455_add_cups_scheduler_fixture()
  foreach(test IN LISTS ARGN)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED cups_scheduler)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "CUPS_SERVER=${Q455_CUPS_SERVER}")
  endforeach()
endfunction()
