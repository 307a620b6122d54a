# Run by ctest (see VdTestGroups.cmake): lists the program's suites when the
# program is newer than the list, and adds one entry per suite.
if(NOT EXISTS "${VD_GROUP_EXE}")
  add_test("${VD_GROUP_TARGET}_NOT_BUILT" "${VD_GROUP_TARGET}_NOT_BUILT")
  return()
endif()
if(NOT EXISTS "${VD_GROUP_LIST}" OR "${VD_GROUP_EXE}" IS_NEWER_THAN "${VD_GROUP_LIST}")
  execute_process(COMMAND "${VD_GROUP_EXE}" --gtest_list_tests WORKING_DIRECTORY "${VD_GROUP_DIR}"
                  OUTPUT_VARIABLE listed RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    # One failing entry that shows why, in place of the program's suites; the
    # other programs' suites still run.
    add_test("${VD_GROUP_TARGET}_NOT_LISTED" "${VD_GROUP_EXE}" --gtest_list_tests)
    set_tests_properties("${VD_GROUP_TARGET}_NOT_LISTED" PROPERTIES PASS_REGULAR_EXPRESSION "^never printed$")
    return()
  endif()
  string(REPLACE ";" "\\;" listed "${listed}")
  string(REPLACE "\n" ";" lines "${listed}")
  set(suites "")
  foreach(line IN LISTS lines)
    # "Suite.  # TypeParam = ..." starts a suite; indented lines are its cases.
    if(line MATCHES "^([^ #][^ ]*)\\.")
      list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  # The label and processor slots of every entry; a waiting suite takes one
  # slot, a computing one two.
  set(common "TIMEOUT ${VD_GROUP_TIMEOUT} WORKING_DIRECTORY [==[${VD_GROUP_DIR}]==]")
  if(VD_GROUP_ENVIRONMENT)
    string(APPEND common " ENVIRONMENT [==[${VD_GROUP_ENVIRONMENT}]==]")
  endif()
  if(VD_GROUP_RUN_SERIAL)
    string(APPEND common " RUN_SERIAL TRUE")
  endif()
  set(content "")
  foreach(suite IN LISTS suites)
    set(labels "${VD_GROUP_LABELS}")
    set(processors 2)
    if(VD_GROUP_WAITING AND suite MATCHES "${VD_GROUP_WAITING}")
      list(APPEND labels waits)
      set(processors 1)
    endif()
    string(APPEND content "add_test([==[${suite}]==] [==[${VD_GROUP_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
                          "set_tests_properties([==[${suite}]==] PROPERTIES ${common} PROCESSORS ${processors}")
    if(labels)
      string(REPLACE ";" "\\;" labels "${labels}")
      string(APPEND content " LABELS [==[${labels}]==]")
    endif()
    string(APPEND content ")\n")
  endforeach()
  # Written aside and renamed into place: the display suites' ctest runs
  # beside the headless one, and both may list a fresh program at once; a
  # reader must never include a half-written list.
  string(RANDOM LENGTH 12 aside)
  file(WRITE "${VD_GROUP_LIST}.${aside}" "${content}")
  file(RENAME "${VD_GROUP_LIST}.${aside}" "${VD_GROUP_LIST}")
endif()
include("${VD_GROUP_LIST}")
