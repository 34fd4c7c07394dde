#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Profiles quarvel with perf on one input and prints the hot functions and source lines.
#
#   bench/profile.sh [INPUT] [-- QUARVEL_OPTIONS...]
#
# INPUT defaults to corpus/html.html (bench/make_corpus.sh makes it). Builds a Release binary
# with debug information and frame pointers in build-prof/, records with perf (cycles where the
# machine has hardware counters, else the cpu-clock timer) and prints the top functions (self
# time), the top source lines and the callers of the hottest library function.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
input=${1:-$root/corpus/html.html}
shift $(( $# > 0 ? 1 : 0 ))
[ "${1:-}" = "--" ] && shift
[ -f "$input" ] || { echo "no input $input (run bench/make_corpus.sh)" >&2; exit 1; }
command -v perf >/dev/null || { echo "perf is missing (apt-get install linux-perf)" >&2; exit 1; }

cmake -S "$root" -B "$root/build-prof" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARVEL_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-g -fno-omit-frame-pointer" >/dev/null
cmake --build "$root/build-prof" --target quarvel >/dev/null

event=cpu-clock
perf stat -e cycles true 2>&1 | grep -q 'not supported' || event=cycles
data=$(mktemp)
trap 'rm -f "$data"' EXIT
perf record -q -F 4999 -e "$event" -g -o "$data" "$root/build-prof/quarvel" "$@" "$input" >/dev/null 2>&1
set +o pipefail  # head cuts the reports short
echo "perf record -e $event of: quarvel $* $input"
echo "-- functions (self) --"
perf report -i "$data" --stdio --no-children -g none 2>/dev/null | grep -E '^ +[0-9]' | head -15
echo "-- source lines (self) --"
perf report -i "$data" --stdio --no-children -g none --sort srcline 2>/dev/null | grep -E '^ +[0-9]' | head -25
echo "-- where memchr is called from --"
perf report -i "$data" --stdio --no-children -G -S __memchr_avx2,__memchr_evex,memchr 2>/dev/null \
  | grep -vE '^#|^$' | head -12
