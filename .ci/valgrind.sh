#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI stage: every end-to-end case once more with the program under valgrind. Each run of the
# program writes its own valgrind log (descriptor 200, see launch in tests/e2e/lib.sh), so
# the cases still compare the program's own standard error and exit status; a valgrind
# finding also turns the status into 1. Afterwards every log must report no error: no
# invalid access, no use of uninitialised memory, no leak (definite, indirect or possible).
. "$(dirname "$0")/lib.sh"
need_packages cmake g++ ninja-build libgtest-dev valgrind

echo "== valgrind: the end-to-end cases"
build=build-valgrind
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The documents' examples join, split attributes and write text too.
cmake --build "$build" --target quarvel quarvel-join quarvel-attrs quarvel-text

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
export QUARVEL_EMULATOR_LOGS=$logs
export QUARVEL_EMULATOR="valgrind --log-fd=200 --suppressions=$PWD/.ci/valgrind.supp --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes"
ctest_status=0
# many_files runs the program through xargs and GNU parallel exactly as the README shows,
# outside `launch`, so no run there has the log descriptor; the same listings run under
# valgrind in the other cases.
# quarvel-text's own cases run under it too (its corpus comparison is no case of the program).
ctest --test-dir "$build" -R '^(e2e|text)\.' -E '^e2e\.many_files$|^text\.corpus_words$' --output-on-failure -j "$(nproc)" ||
    ctest_status=$?

count=0
bad=0
for log in "$logs"/*.log; do
    [ -e "$log" ] || continue
    count=$((count + 1))
    if ! grep -q 'ERROR SUMMARY: 0 errors' "$log" ||
       grep -Eq '(definitely|indirectly|possibly) lost: [1-9]' "$log"; then
        echo "== valgrind found a problem:" >&2
        cat "$log" >&2
        bad=$((bad + 1))
    fi
done
echo "== valgrind: $count runs of the program checked, $bad with findings"
[ "$count" -gt 0 ] || { echo "no valgrind log was written" >&2; exit 1; }
[ "$bad" -eq 0 ] && [ "$ctest_status" -eq 0 ]
