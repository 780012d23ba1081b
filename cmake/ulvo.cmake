# ulvo_library(NAME SOURCES ... [LINKS ...])
# One library target; headers are included from the source root.
function(ulvo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# ulvo_tests(NAME SOURCES ... [LINKS ...])
# One test executable of a library; each GoogleTest case becomes a ctest test.
function(ulvo_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} ulvo_test_support GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ULVO_NO_DIALOG=1"
    DISCOVERY_TIMEOUT 60)
endfunction()
