# A GoogleTest program's cases run in groups: one ctest entry per test suite
# (`--gtest_filter=Suite.*`), so a sanitized process is started per suite
# rather than per case. A failing case is still named in the entry's output
# ("[  FAILED  ] Suite.Case"), which ctest shows with --output-on-failure.
# The suites are listed when ctest runs (like gtest_discover_tests' PRE_TEST
# mode), from the built program, so a new suite needs no CMake change.
#
#   vd_test_suites(<target> [TIMEOUT s] [LABELS ...] [WAITING regex]
#                  [ENVIRONMENT ...] [RUN_SERIAL])
#
# Suites whose name matches WAITING mostly wait (child processes, sockets,
# timers, death tests): they get the label "waits" and take one of ctest's
# processor slots; every other suite takes two. scripts/test runs ctest at
# twice the cores, so the computing suites fill the cores and the waiting
# ones run beside them.
set(VD_TEST_GROUPS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/VdTestGroupsList.cmake)

function(vd_test_suites target)
  cmake_parse_arguments(G "RUN_SERIAL" "TIMEOUT;WAITING" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT G_TIMEOUT)
    set(G_TIMEOUT 300)  # a hung case ends its suite as soon as it ended a case before
  endif()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  string(REPLACE ";" "\\;" labels "${G_LABELS}")
  string(REPLACE ";" "\\;" environment "${G_ENVIRONMENT}")
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(VD_GROUP_EXE [==[$<TARGET_FILE:${target}>]==])
set(VD_GROUP_TARGET [==[${target}]==])
set(VD_GROUP_LIST [==[${list_file}]==])
set(VD_GROUP_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(VD_GROUP_TIMEOUT [==[${G_TIMEOUT}]==])
set(VD_GROUP_WAITING [==[${G_WAITING}]==])
set(VD_GROUP_LABELS [==[${labels}]==])
set(VD_GROUP_ENVIRONMENT [==[${environment}]==])
set(VD_GROUP_RUN_SERIAL [==[${G_RUN_SERIAL}]==])
include([==[${VD_TEST_GROUPS_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
