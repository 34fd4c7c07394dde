#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# man_examples.sh MAN_PAGE CC LIBRARY INCLUDE_DIR SAMPLES [CFLAG...]: the programs of the man
# page's EXAMPLES section, compiled as C99 with warnings as errors and linked against the
# shared library (found again at run time through an rpath), and each "$ ./NAME ARGS" shown
# there run in a folder holding the samples, its output compared with the lines the page
# shows under it. A program is named by its first line, "/* NAME.c */".
set -eu
man_page=$1 cc=$2 library=$3 include=$4 samples=$5
shift 5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$samples"/* "$work"/

# The .EX blocks of EXAMPLES, one file each (block.1, block.2, ...), troff escapes undone.
awk -v dir="$work" '
    /^\.SH / { in_examples = ($0 == ".SH EXAMPLES") }
    in_examples && /^\.EX$/ { n++; file = dir "/block." n; printf "" > file; next }
    in_examples && /^\.EE$/ { close(file); file = ""; next }
    file != "" {
        gsub(/\\-/, "-"); gsub(/\\\(aq/, "\047"); gsub(/\\\(dq/, "\""); gsub(/\\&/, "")
        gsub(/\\e/, "\\")
        print > file
    }' "$man_page"

failures=0 programs=0 runs=0
for block in "$work"/block.*; do
    first=$(head -n 1 "$block")
    if [[ $first =~ ^/\*\ ([a-z_]+)\.c\ \*/$ ]]; then
        name=${BASH_REMATCH[1]}
        cp "$block" "$work/$name.c"
        if "$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror "$@" -I "$include" "$work/$name.c" \
            -o "$work/$name" "$library" "-Wl,-rpath,$(dirname "$library")"; then
            programs=$((programs + 1))
        else
            echo "FAIL: the example $name.c does not compile" >&2
            failures=$((failures + 1))
        fi
    elif [[ $first == '$ ./'* ]]; then
        tail -n +2 "$block" >"$work/want"
        runs=$((runs + 1))
        if ! (cd "$work" && eval "${first#\$ }") >"$work/got" 2>&1 || ! cmp -s "$work/want" "$work/got"; then
            echo "FAIL: '${first#\$ }' does not print what the page shows:" >&2
            diff "$work/want" "$work/got" >&2 || true
            failures=$((failures + 1))
        fi
    fi
done
[ "$programs" -ge 2 ] && [ "$runs" -ge 1 ] || {
    echo "FAIL: found $programs programs and $runs runs in the EXAMPLES of $man_page" >&2
    exit 1
}
[ "$failures" -eq 0 ] || exit 1
echo "ok: $programs programs compiled, $runs runs as shown"
