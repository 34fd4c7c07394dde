#!/usr/bin/env bash
# CI stage: the whole test suite on a build with ThreadSanitizer, the threads test of the C
# interface (many lexers on many threads) run a few times more on top. Recovery is off, so the
# first race reported ends the program that met it and fails its test.
. "$(dirname "$0")/lib.sh"
need_packages cmake g++ ninja-build libgtest-dev libtsan2 time

echo "== sanitizer: thread"
build=build-tsan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_WERROR=ON \
      -DQUARVEL_SANITIZE=thread >/dev/null
cmake --build "$build"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# Save one: the constant-memory case lists 176 MB in one thread, which the sanitizer slows
# past its time limit, and measures a peak memory that the sanitizer's shadow memory decides.
# The plain builds and the address-sanitizer stage run it.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E '^e2e\.constant_memory$'
[ "$(ctest --test-dir "$build" -N -R '^api\.Threads\.' | grep -c 'Test *#')" -ge 1 ] ||
    { echo "FAIL: no threads test" >&2; exit 1; }
ctest --test-dir "$build" --output-on-failure -R '^api\.Threads\.' --repeat until-fail:5
