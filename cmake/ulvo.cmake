# The standard and third-party headers that most sources parse, compiled once per target as a
# precompiled header. In the sanitized build code generation costs far more than parsing, so the
# header (about 100 MB, as long to build as two sources) pays only in a target of many sources; in
# a unity build, only in a target of more than one batch, since a lone batch parses them once anyway.
set(ULVO_PRECOMPILED_MIN_SOURCES 20)
if(CMAKE_UNITY_BUILD AND CMAKE_UNITY_BUILD_BATCH_SIZE GREATER_EQUAL ULVO_PRECOMPILED_MIN_SOURCES)
  math(EXPR ULVO_PRECOMPILED_MIN_SOURCES "${CMAKE_UNITY_BUILD_BATCH_SIZE} + 1")
endif()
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
# One test executable of a library; each GoogleTest suite becomes a ctest test.
function(ulvo_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRECOMPILED" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} ulvo_test_support GTest::gmock GTest::gtest_main)
  ulvo_precompile(${name} ${ARG_SOURCES}
    HEADERS ${ULVO_PRECOMPILED_HEADERS} <gtest/gtest.h> <gmock/gmock.h> ${ARG_PRECOMPILED})
  ulvo_test_suites(${name})
endfunction()

# ulvo_test_suites(TARGET): one ctest test per GoogleTest suite of the test executable TARGET,
# listed when ctest starts, so a new suite needs no change here. The list is made again whenever
# the executable is newer than it.
set(ULVO_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ulvo_suites.cmake)
function(ulvo_test_suites name)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  set(executable "$<TARGET_FILE:${name}>")
  file(GENERATE OUTPUT "${base}_suites_include.cmake" CONTENT
"if(EXISTS [==[${executable}]==])
  if(NOT EXISTS [==[${base}_suites.cmake]==] OR
     NOT [==[${base}_suites.cmake]==] IS_NEWER_THAN [==[${executable}]==] OR
     NOT [==[${base}_suites.cmake]==] IS_NEWER_THAN [==[${ULVO_SUITES_SCRIPT}]==])
    include([==[${ULVO_SUITES_SCRIPT}]==])
    ulvo_list_suites(
      EXECUTABLE [==[${executable}]==]
      NAME [==[${name}]==]
      WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==]
      ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;ULVO_NO_DIALOG=1]==]
      TIMEOUT 60
      SUITES_FILE [==[${base}_suites.cmake]==])
  endif()
  include([==[${base}_suites.cmake]==])
else()
  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_suites_include.cmake")
endfunction()

# ulvo_compile_alone(SOURCES ...): sources compiled on their own in a unity build, because a
# file-local name of theirs (in an anonymous namespace) is also defined by a source batched with
# them. Relative paths are taken from the calling folder.
function(ulvo_compile_alone)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
