# Run by ctest when it starts (through a test include file written by ulvo_tests): lists the
# GoogleTest suites of one test executable and writes one ctest test per suite to SUITES_FILE.
# A sanitized test executable takes up to a few seconds of CPU to start and to check for leaks at
# exit, so one process per suite rather than per case; the suite's output still names each case.
#
# ulvo_list_suites(EXECUTABLE NAME WORKING_DIR ENVIRONMENT TIMEOUT SUITES_FILE)
function(ulvo_list_suites)
  cmake_parse_arguments(ARG "" "EXECUTABLE;NAME;WORKING_DIR;TIMEOUT;SUITES_FILE" "ENVIRONMENT" ${ARGN})
  execute_process(
    COMMAND "${ARG_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${ARG_WORKING_DIR}"
    TIMEOUT ${ARG_TIMEOUT}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${ARG_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
  endif()

  # A suite's line starts at the margin and ends its name with a dot, perhaps followed by the type
  # of a typed suite: "Suite.", "Prefix/Suite.  # GetParam() = ...". Case lines are indented.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
      list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT suites)
    message(FATAL_ERROR "${ARG_EXECUTABLE} lists no test suite:\n${listing}")
  endif()

  # A suite whose every case was skipped, with none failing, counts as skipped: GoogleTest's
  # summary then ends with the skipped cases alone.
  set(all_skipped "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [^\n]*\n(\\[  SKIPPED \\] [^\n]*\n)*$")
  set(content "")
  foreach(suite IN LISTS suites)
    set(test "${ARG_NAME}:${suite}")
    string(APPEND content
      "add_test([==[${test}]==] [==[${ARG_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${test}]==] PROPERTIES\n"
      "  WORKING_DIRECTORY [==[${ARG_WORKING_DIR}]==]\n"
      "  ENVIRONMENT [==[${ARG_ENVIRONMENT}]==]\n"
      "  SKIP_REGULAR_EXPRESSION [==[${all_skipped}]==])\n")
  endforeach()
  file(WRITE "${ARG_SUITES_FILE}" "${content}")
endfunction()
