# SPDX-License-Identifier: MIT
# Cross build for i686 Windows with MinGW-w64 (the -win32 threading variant: no threads needed).
#   cmake -S . -B build-win/i686 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
# Debian packages: g++-mingw-w64-i686-win32, and wine to run the tests (see .ci/windows.sh).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(QUARVEL_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
