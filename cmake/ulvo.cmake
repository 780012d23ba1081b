# The standard and third-party headers that most sources parse, compiled once per target as a
# precompiled header. In the sanitized build code generation costs far more than parsing, so the
# header (about 100 MB, as long to build as two sources) pays only in a target of many sources.
set(ULVO_PRECOMPILED_MIN_SOURCES 20)
set(ULVO_PRECOMPILED_HEADERS
  <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <filesystem> <functional> <map>
  <memory> <optional> <span> <string> <string_view> <unordered_map> <utility> <variant> <vector>
  <fmt/format.h>)

# ulvo_precompile(TARGET SOURCES ... HEADERS ...): HEADERS as the target's precompiled header,
# where it has enough SOURCES to gain from one.
function(ulvo_precompile name)
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  list(LENGTH ARG_UNPARSED_ARGUMENTS sources)
  if(sources GREATER_EQUAL ULVO_PRECOMPILED_MIN_SOURCES)
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  endif()
endfunction()

# ulvo_library(NAME SOURCES ... [LINKS ...] [PRECOMPILED ...])
# One library target; headers are included from the source root. PRECOMPILED names further heavy
# headers that many of its sources include.
function(ulvo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRECOMPILED" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  ulvo_precompile(${name} ${ARG_SOURCES} HEADERS ${ULVO_PRECOMPILED_HEADERS} ${ARG_PRECOMPILED})
endfunction()

# ulvo_tests(NAME SOURCES ... [LINKS ...] [PRECOMPILED ...])
# One test executable of a library; each GoogleTest case becomes a ctest test.
function(ulvo_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRECOMPILED" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} ulvo_test_support GTest::gmock GTest::gtest_main)
  ulvo_precompile(${name} ${ARG_SOURCES}
    HEADERS ${ULVO_PRECOMPILED_HEADERS} <gtest/gtest.h> <gmock/gmock.h> ${ARG_PRECOMPILED})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ULVO_NO_DIALOG=1"
    DISCOVERY_TIMEOUT 60)
endfunction()
