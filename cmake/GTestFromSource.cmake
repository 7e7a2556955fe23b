# GoogleTest built from source with the target's compiler and flags, for
# cross builds, where the host's packaged libraries do not fit the target.
# Provides GTest::gtest and GTest::gtest_main, as find_package(GTest) does on
# the host.  Include it from the directory whose targets link the tests.
# Sets FFTBENCH_GTEST_FOUND; when the sources are missing it defines nothing
# else and the includer decides what that means.
set(FFTBENCH_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
  "GoogleTest sources for builds that cannot use the host's GoogleTest package")
if(NOT EXISTS "${FFTBENCH_GTEST_SOURCE_DIR}/googletest/CMakeLists.txt")
  set(FFTBENCH_GTEST_FOUND FALSE)
  return()
endif()
set(FFTBENCH_GTEST_FOUND TRUE)

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)

# GoogleTest's sources get the target's code-generation flags (the
# directory's options, which the subdirectory inherits), but not our
# warning set and -Werror: those are for our own code.
get_directory_property(_fftbench_options COMPILE_OPTIONS)
set(_fftbench_gtest_options ${_fftbench_options})
list(REMOVE_ITEM _fftbench_gtest_options
  -Werror -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_fftbench_gtest_options}")
add_subdirectory("${FFTBENCH_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest"
  EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_fftbench_options}")
# g++ 12 misreads a string operation in gtest.cc as an overlapping copy
# (-Wrestrict, from GoogleTest's own -Wall); a build shows only our warnings.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(gtest PRIVATE -Wno-restrict)
endif()

if(NOT TARGET GTest::gtest OR NOT TARGET GTest::gtest_main)
  message(FATAL_ERROR "${FFTBENCH_GTEST_SOURCE_DIR} did not define GTest::gtest and GTest::gtest_main")
endif()
