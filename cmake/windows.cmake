# The Windows build (make windows, with the toolchain file
# cmake/mingw-w64-x86_64.cmake): the POSIX names the converters use, given
# their Windows meaning, GoogleTest built from its sources with the cross
# compiler, and the list of test executables that are built for Windows.
enable_language(RC)

# GoogleTest from the sources Debian installs in /usr/src/googletest, added
# before the options below, which are for the suite's own sources.
set(KV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows tests")
if(KV_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${KV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# Every C++ source sees the POSIX names of posix_compat.h first; the shim
# folder also stands in for the headers the Windows C runtime lacks.
set(KV_COMPAT_DIR ${CMAKE_SOURCE_DIR}/platform/win32/compat)
add_library(kv_posix_compat STATIC ${KV_COMPAT_DIR}/posix_compat.cpp)
add_compile_options(
  "$<$<COMPILE_LANGUAGE:CXX>:-include;${KV_COMPAT_DIR}/posix_compat.h>"
  "$<$<COMPILE_LANGUAGE:CXX>:-I${KV_COMPAT_DIR}>")
# Files and the standard streams in binary mode (binmode.o): no line end is
# ever translated, so the outputs are those of Linux byte for byte.  rename
# replaces an existing file as on POSIX, and open refuses /dev/fd paths
# (posix_compat.cpp).
link_libraries(kv_posix_compat)
add_link_options(-Wl,--wrap=rename -Wl,--wrap=open ${CMAKE_FIND_ROOT_PATH}/lib/binmode.o)

# The test executables of the Windows build: they run under Wine through
# scripts/windows_tests.sh, not through ctest.  The other test executables
# start the POSIX programs and are built on Linux only.
set(KV_WINDOWS_TESTS platform_tests binio_tests)
