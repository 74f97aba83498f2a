find_package(GTest REQUIRED)
include(GoogleTest)

set(KORVEL_NETNS_RUN "${PROJECT_SOURCE_DIR}/testing/netns-run")
set(KORVEL_GUI_RUN "${PROJECT_SOURCE_DIR}/testing/gui-run")
set(KORVEL_TIMING_LOCK "${PROJECT_SOURCE_DIR}/testing/timing-lock")

# A test's own time limit, in seconds. A timed test waits for its turn
# first (testing/timing-lock), maybe behind other suites' timed tests, and
# its limit counts from its turn on: CTest's own limit for it only ends a
# wait that never ends.
set(KORVEL_TEST_SECONDS 300)
set(KORVEL_TURN_WAIT_SECONDS 21600)

# korvel_add_test(<target> [NET] [GUI] [OWN_MAIN] SOURCES ... LIBS ... [PROPERTIES ...])
#   NET: every test process runs in a private network namespace with only
#        the loopback up, so servers may bind 127.0.0.1:80 without colliding.
#   GUI: as NET, with an Xvfb display of its own.
#   NET and GUI tests measure time (time-outs, a window's answers): none of
#   them runs beside another, in this build or another on the machine
#   (testing/timing-lock); tests without a clock run beside them. Each has
#   KORVEL_TEST_SECONDS from its turn on.
#   OWN_MAIN: the test brings its own main() (a wx GUI test needs one).
function(korvel_add_test target)
  cmake_parse_arguments(T "NET;GUI;OWN_MAIN" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  set(timing TIMEOUT ${KORVEL_TEST_SECONDS})
  if(T_GUI OR T_NET)
    if(T_GUI)
      set(runner "${KORVEL_GUI_RUN}")
    else()
      set(runner "${KORVEL_NETNS_RUN}")
    endif()
    set_target_properties(${target} PROPERTIES
      CROSSCOMPILING_EMULATOR "${KORVEL_TIMING_LOCK};${KORVEL_TEST_SECONDS};${runner}")
    set(timing TIMEOUT ${KORVEL_TURN_WAIT_SECONDS} RESOURCE_LOCK korvel_timing)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ${timing} ${T_PROPERTIES})
endfunction()
