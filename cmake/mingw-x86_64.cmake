# SPDX-License-Identifier: MIT
# Cross build for x86-64 Windows with MinGW-w64 (the -win32 threading variant: no threads needed).
#   cmake -S . -B build-win/x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
# Debian packages: g++-mingw-w64-x86-64-win32, and wine to run the tests (see .ci/windows.sh).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(QUARVEL_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
