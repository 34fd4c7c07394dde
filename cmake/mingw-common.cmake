# SPDX-License-Identifier: MIT
# What the MinGW-w64 cross builds share; the toolchain file of each architecture sets
# CMAKE_SYSTEM_PROCESSOR and QUARVEL_MINGW_PREFIX, then includes this.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER   ${QUARVEL_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${QUARVEL_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER  ${QUARVEL_MINGW_PREFIX}-windres)

# Look for libraries and headers in the cross environment only, programs on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUARVEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes go into the .exe, so it needs no DLL beside the system's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs the .exe files through wine when it is installed.
find_program(QUARVEL_WINE NAMES wine)
if(QUARVEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARVEL_WINE})
endif()
