#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI stage: the whole test suite (unit, replay and end-to-end) on a build with the address
# and undefined-behaviour sanitizers. Recovery is off, so the first finding ends the program
# that made it and fails its test.
. "$(dirname "$0")/lib.sh"
need_packages cmake g++ ninja-build libgtest-dev time

echo "== sanitizers: address,undefined"
build=build-sanitize
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_WERROR=ON \
      -DQUARVEL_SANITIZE=address,undefined >/dev/null
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:check_initialization_order=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
