#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI, Windows stage: cross-builds Quarvel for 32-bit and 64-bit Windows with MinGW-w64 and
# runs every unit and end-to-end test under wine. Installs what a fresh machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive

need=()
for pkg in cmake googletest g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 wine wine64 wine32:i386; do
    dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
    echo "== installing: ${need[*]}"
    # 32-bit wine comes from the i386 architecture.
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
# Without wine32 a 32-bit .exe prints nothing and still exits 0.
dpkg -s wine32:i386 >/dev/null

# A prefix of its own inside the build tree, with no window system and no add-ons to fetch.
export WINEPREFIX="$PWD/build-win/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
mkdir -p "$WINEPREFIX"
# The wine server is started here, off ctest's pipes: a server that a test starts keeps
# ctest waiting for its output to close.
wineserver -k >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1

jobs=$(nproc)
for arch in i686 x86_64; do
    dir=build-win/$arch
    start=$SECONDS
    echo "== Windows $arch: cross build, warnings as errors"
    cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-$arch.cmake" -DQUARVEL_WERROR=ON >/dev/null
    cmake --build "$dir" -j "$jobs" >/dev/null

    # The runtimes are linked in: the program imports only the system's own DLLs.
    dlls=$("$arch-w64-mingw32-objdump" -p "$dir/quarvel.exe" | sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' ')
    echo "imports: $dlls"
    [ "$dlls" = "KERNEL32.dll msvcrt.dll " ] || { echo "unexpected DLLs: $dlls" >&2; exit 1; }

    echo "== Windows $arch: tests under wine"
    # A test that fails is run once more: now and then wine cannot start a program at all
    # under parallel load ("ShellExecuteEx failed: Internal error"), which says nothing of
    # the program. A real failure fails twice.
    if ! ctest --test-dir "$dir" -V --timeout 60 -j 4 --repeat until-pass:2 >"$dir/ctest.log" 2>&1; then
        grep -E 'FAIL|Failed|differs' "$dir/ctest.log" | head -40 >&2 || true
        tail -20 "$dir/ctest.log" >&2
        exit 1
    fi
    grep -oE 'skipped on Windows: .*' "$dir/ctest.log" | sort | uniq -c || true
    grep -E 'tests passed' "$dir/ctest.log"
    echo "($((SECONDS - start)) s)"
done
