#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI stage: builds the libFuzzer targets with clang and runs each for a bounded time
# (QUARVEL_FUZZ_SECONDS, 60 by default), all at once, starting from the seed corpus and the
# inputs that once failed. Any finding (a failed check, a sanitizer report, a leak, a time-out
# or running out of memory) fails the stage; the input is printed in base64, to be added to
# fuzz/regressions/TARGET/ once the fault is fixed.
. "$(dirname "$0")/lib.sh"
need_packages cmake clang libclang-rt-14-dev ninja-build

seconds=${QUARVEL_FUZZ_SECONDS:-60}
echo "== fuzzing: each target for $seconds s"
build=build-fuzz
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_WERROR=ON \
      -DQUARVEL_BUILD_TESTS=OFF -DQUARVEL_BUILD_FUZZ=ON >/dev/null
cmake --build "$build"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
targets=(reader listing api attributes text)
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$work/$t/corpus" "$work/$t/findings"
    inputs=("$work/$t/corpus")  # new inputs go to the first folder; git keeps no empty one
    for dir in "fuzz/corpus/$t" "fuzz/regressions/$t"; do
        [ -d "$dir" ] && inputs+=("$dir")
    done
    "$build/fuzz/${t}_fuzzer" -max_total_time="$seconds" -max_len=10000 -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$t/findings/" \
        "${inputs[@]}" >"$work/$t/log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    status=0
    wait "${pids[$i]}" || status=$?
    grep -E '^(#[0-9]+.*(DONE|cov:)|stat::number_of_executed_units|stat::peak_rss_mb)' "$work/$t/log" | tail -n 3 || true
    findings=("$work/$t/findings"/*)
    if [ "$status" -ne 0 ] || [ -e "${findings[0]}" ]; then
        failed=1
        echo "== ${t}_fuzzer failed (status $status):" >&2
        grep -v '^#[0-9]' "$work/$t/log" | tail -n 60 >&2
        for f in "${findings[@]}"; do
            [ -e "$f" ] || continue
            echo "== finding $(basename "$f"), base64:" >&2
            base64 -w 0 "$f" >&2
            echo >&2
        done
    else
        echo "== ${t}_fuzzer: no finding in $seconds s"
    fi
done
exit "$failed"
