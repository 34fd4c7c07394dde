# Cross build for 64-bit ARM Linux with Debian's cross compiler, tests run under qemu-user.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# Debian packages: g++-aarch64-linux-gnu, and qemu-user (or qemu-user-static) to run the
# tests (see .ci/arm64.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUARVEL_CROSS_PREFIX aarch64-linux-gnu)

set(CMAKE_C_COMPILER   ${QUARVEL_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${QUARVEL_CROSS_PREFIX}-g++)

# Look for libraries and headers in the cross environment only, programs on the build
# machine: the build machine's own GoogleTest must not be taken for the target's.
set(CMAKE_FIND_ROOT_PATH /usr/${QUARVEL_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the programs through qemu when it is installed. The programs link the target's
# C library dynamically; -L points qemu at the cross environment, where its loader and
# libraries are.
find_program(QUARVEL_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(QUARVEL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARVEL_QEMU} -L /usr/${QUARVEL_CROSS_PREFIX})
endif()
