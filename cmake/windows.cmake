# The Windows build (make windows, with the toolchain file
# cmake/mingw-w64-x86_64.cmake): GoogleTest built from its sources with the
# cross compiler, and the list of test executables that are built for
# Windows. The converters' file access has a Windows implementation of its
# own (converters/fileio/*_win32.cpp): every file and the standard input and
# output are binary, so the outputs are those of Linux byte for byte.
enable_language(RC)

# GoogleTest from the sources Debian installs in /usr/src/googletest, added
# before the options below, which are for the suite's own sources.
set(KV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows tests")
if(KV_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${KV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# mingw-w64's time.h offers localtime_r and gmtime_r with this; and stat,
# fstat and lseek take sizes and offsets of 64 bits (not 32), so that inputs
# of more than 2 GB are read whole.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L _FILE_OFFSET_BITS=64)

# The test executables of the Windows build: they run under Wine through
# scripts/windows_tests.sh, not through ctest.  The other test executables
# start the POSIX programs and are built on Linux only.
set(KV_WINDOWS_TESTS platform_tests binio_tests fileio_tests)
