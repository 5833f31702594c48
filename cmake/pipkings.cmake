# Shared helpers for the game's own targets.

# Strict warnings for code we write; third-party headers come in as SYSTEM.
function(pk_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Werror)
  # GCC 12 at -O2 and above reports overlapping copies in "text" + std::string (its bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# pk_library(name SOURCES ... DEPS ...): a static library rooted at the repo top.
function(pk_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  pk_warnings(${name})
endfunction()

# pk_test(name SOURCES ... DEPS ...): a GoogleTest binary registered with CTest.
function(pk_test name)
  if(NOT PIPKINGS_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(PIPKINGS_SANITIZE)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/asan_default_options.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  pk_warnings(${name})
  # Named parameters read better than a dump of their bytes.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${A_PROPERTIES})
endfunction()

# Asio and Beast as every part of the game builds them, so that a program linking the server's
# client and the game's own sockets has one definition of each of their classes, not two that
# differ in their string_view.
add_library(pk_asio_options INTERFACE)
target_compile_definitions(pk_asio_options INTERFACE BOOST_ASIO_NO_DEPRECATED
  BOOST_BEAST_USE_STD_STRING_VIEW)
