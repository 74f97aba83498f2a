find_package(GTest REQUIRED)
include(GoogleTest)

set(KORVEL_NETNS_RUN "${PROJECT_SOURCE_DIR}/testing/netns-run")
set(KORVEL_GUI_RUN "${PROJECT_SOURCE_DIR}/testing/gui-run")
set(KORVEL_TIMING_LOCK "${PROJECT_SOURCE_DIR}/testing/timing-lock")

# korvel_add_test(<target> [NET] [GUI] [OWN_MAIN] SOURCES ... LIBS ... [PROPERTIES ...])
#   NET: every test process runs in a private network namespace with only
#        the loopback up, so servers may bind 127.0.0.1:80 without colliding.
#   GUI: as NET, with an Xvfb display of its own.
#   NET and GUI tests measure time (time-outs, a window's answers): none of
#   them runs beside another, in this build or another on the machine
#   (testing/timing-lock); tests without a clock run beside them.
#   OWN_MAIN: the test brings its own main() (a wx GUI test needs one).
function(korvel_add_test target)
  cmake_parse_arguments(T "NET;GUI;OWN_MAIN" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  set(timing)
  if(T_GUI)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${KORVEL_TIMING_LOCK};${KORVEL_GUI_RUN}")
    set(timing RESOURCE_LOCK korvel_timing)
  elseif(T_NET)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${KORVEL_TIMING_LOCK};${KORVEL_NETNS_RUN}")
    set(timing RESOURCE_LOCK korvel_timing)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES TIMEOUT 300 ${timing} ${T_PROPERTIES})
endfunction()
