# The standard and third-party headers that most sources parse: nearly all of a source's parsing
# is in them, so each target compiles them once, as a precompiled header.
set(ULVO_PRECOMPILED_HEADERS
  <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <filesystem> <functional> <map>
  <memory> <optional> <span> <string> <string_view> <unordered_map> <utility> <variant> <vector>
  <fmt/format.h>)

# ulvo_library(NAME SOURCES ... [LINKS ...] [PRECOMPILED ...])
# One library target; headers are included from the source root. PRECOMPILED names further heavy
# headers that many of its sources include.
function(ulvo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRECOMPILED" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  target_precompile_headers(${name} PRIVATE ${ULVO_PRECOMPILED_HEADERS} ${ARG_PRECOMPILED})
endfunction()

# ulvo_tests(NAME SOURCES ... [LINKS ...] [PRECOMPILED ...])
# One test executable of a library; each GoogleTest case becomes a ctest test.
function(ulvo_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRECOMPILED" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} ulvo_test_support GTest::gmock GTest::gtest_main)
  target_precompile_headers(${name} PRIVATE
    ${ULVO_PRECOMPILED_HEADERS} <gtest/gtest.h> <gmock/gmock.h> ${ARG_PRECOMPILED})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ULVO_NO_DIALOG=1"
    DISCOVERY_TIMEOUT 60)
endfunction()
