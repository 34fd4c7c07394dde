#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Speed of quarvel and quarvel-join on the same data, in MB/s (10^6 bytes a second).
# Builds a document of about SIZE_MB from the HTML and XML files under FOLDER (repeated
# as needed), lists it in all four layouts, and times each program three times on files
# in the page cache, writing to /dev/null; the best of three counts.
#
# usage: throughput.sh QUARVEL QUARVEL_JOIN [SIZE_MB [FOLDER]]
set -euo pipefail
quarvel=$1 join=$2 size_mb=${3:-300} folder=${4:-/usr/share/doc}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

find "$folder" -type f \( -name '*.html' -o -name '*.htm' -o -name '*.xml' \) -print0 |
    sort -z | xargs -0 cat > "$work/seed"
[ -s "$work/seed" ] || { echo "no HTML or XML under $folder" >&2; exit 1; }
: > "$work/doc"
while [ "$(stat -c %s "$work/doc")" -lt $((size_mb * 1000000)) ]; do cat "$work/seed" >> "$work/doc"; done

best_of_three() {  # prints the fastest wall time of the command, in seconds
    local best="" t
    for _ in 1 2 3; do
        local start end
        start=$(date +%s.%N)
        "$@" > /dev/null 2>&1 || true
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    echo "$best"
}
mbps() { echo "scale=0; $1 / 1000000 / $2" | bc -l; }

doc_bytes=$(stat -c %s "$work/doc")
printf 'document: %d bytes\n' "$doc_bytes"
printf '%-10s %14s | %9s %13s | %9s %17s %18s\n' layout "listing bytes" "quarvel s" "doc MB/s" "join s" "listing MB/s" "doc MB/s"
for options in "" "-v" "-n" "-v -n"; do
    # shellcheck disable=SC2086  # the options are words
    "$quarvel" $options "$work/doc" "$work/listing" 2>/dev/null || true
    list_bytes=$(stat -c %s "$work/listing")
    # shellcheck disable=SC2086
    tq=$(best_of_three "$quarvel" $options "$work/doc" -)
    tj=$(best_of_three "$join" "$work/listing" -)
    printf '%-10s %14d | %9.3f %13d | %9.3f %17d %18d\n' "${options:-terse}" "$list_bytes" \
        "$tq" "$(mbps "$doc_bytes" "$tq")" "$tj" "$(mbps "$list_bytes" "$tj")" "$(mbps "$doc_bytes" "$tj")"
done
