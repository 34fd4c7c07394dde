#!/usr/bin/env bash
# CI, ARM64 stage: cross-builds Quarvel for 64-bit ARM Linux with Debian's cross compiler and
# runs the whole test suite (unit, end-to-end and fuzz replays) under qemu-user.
# Installs what a fresh machine lacks.
. "$(dirname "$0")/lib.sh"
# GoogleTest is built from the googletest sources for the target; the end-to-end cases use
# perl, od and /usr/bin/time, as on the native builds.
need_packages cmake ninja-build g++-aarch64-linux-gnu qemu-user googletest perl time

dir=build-arm64
start=$SECONDS
echo "== ARM64: cross build, warnings as errors"
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
      -DQUARVEL_WERROR=ON -Wno-dev >/dev/null
cmake --build "$dir" -j "$(nproc)" >/dev/null
aarch64-linux-gnu-readelf -h "$dir/quarvel" | grep -q 'Machine: *AArch64' ||
    { echo "not an ARM64 program: $dir/quarvel" >&2; exit 1; }

echo "== ARM64: tests under qemu-user"
if ! ctest --test-dir "$dir" -V --timeout 180 -j "$(nproc)" </dev/null >"$dir/ctest.log" 2>&1; then
    grep -E 'FAIL|Failed|differs|Timeout' "$dir/ctest.log" | head -40 >&2 || true
    tail -20 "$dir/ctest.log" >&2
    exit 1
fi
grep -oE 'skipped[^:]*: .*' "$dir/ctest.log" | sort | uniq -c || true
grep -E 'tests passed' "$dir/ctest.log"
echo "($((SECONDS - start)) s)"
