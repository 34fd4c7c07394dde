# Cross build for x86-64 Windows with MinGW-w64 (the -win32 threading variant: no threads needed).
#   cmake -S . -B build-win/x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
# Debian packages: g++-mingw-w64-x86-64-win32, and wine to run the tests (see .ci/windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(QUARVEL_MINGW_PREFIX x86_64-w64-mingw32)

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
