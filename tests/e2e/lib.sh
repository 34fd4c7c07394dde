# SPDX-License-Identifier: MIT
# lib.sh - helpers for the end-to-end cases: run the built program, compare what it did.
#
# A case is a bash script in cases/. It runs in a fresh temporary folder (its working
# directory), calls `run` one or more times and checks each run with the expect_* helpers.
# The first mismatch is reported with a diff; the case fails if any check failed.
#
# Environment: QUARVEL (the program), QUARVEL_EMULATOR (empty, or a command put in front of
# the program, e.g. wine, or valgrind with its options), QUARVEL_EMULATOR_LOGS (empty, or a
# folder for the emulator's logs, see launch), DATA (the fixtures folder tests/data).

set -u
failures=0

# Starts the program with the given words and no open descriptor but 0, 1 and 2, so that the
# descriptor numbers in the traces are the ones a user sees (3 for the first named file).
launch() {
    (
        for fd in $(ls /proc/$BASHPID/fd 2>/dev/null); do
            [ "$fd" -gt 2 ] && eval "exec $fd>&-" 2>/dev/null
        done
        # An emulator that reports on descriptor 200 (valgrind --log-fd=200) gets a log file
        # of its own per run in QUARVEL_EMULATOR_LOGS; the program's first file is still 3.
        if [ -n "${QUARVEL_EMULATOR_LOGS:-}" ]; then
            exec 200>"$QUARVEL_EMULATOR_LOGS/run.$BASHPID.log"
        fi
        exec ${QUARVEL_EMULATOR:+$QUARVEL_EMULATOR} "$QUARVEL" "$@"
    )
}

# into_closed_pipe [ignored] ARGS: runs the program with ARGS into a pipe whose reader takes
# one line and goes away, within 60 s (`timeout` turns a hang into status 124); with
# `ignored` first, with SIGPIPE ignored. Leaves the line in ./first, stderr in ./err and the
# program's exit status in $status.
into_closed_pipe() {
    local trap_pipe=-
    if [ "$1" = ignored ]; then
        trap_pipe=''
        shift
    fi
    set +e
    (
        trap "$trap_pipe" PIPE
        QUARVEL_EMULATOR="timeout 60 ${QUARVEL_EMULATOR:-}" launch "$@" 2>err | head -n 1 >first
        exit "${PIPESTATUS[0]}"
    )
    status=$?
    set -e
}

# Runs the program with the given words; standard input from $STDIN (default /dev/null).
# Leaves stdout, stderr and the exit status in ./out, ./err and $status.
run() {
    local input=${STDIN:-/dev/null}
    set +e
    launch "$@" <"$input" >out 2>err
    status=$?
    set -e
    mask_addresses out
}

# Like run, but with the caller's own redirections (closed descriptors, pipes, devices):
# `launched ARGS <&- >out 2>err`, then `mask_addresses out` where traces are compared.
# Leaves the exit status in $status.
launched() {
    set +e
    launch "$@"
    status=$?
    set -e
}

# The stream address in the close trace differs from run to run; the rest must not.
mask_addresses() {
    sed -E 's/my_fclose\([0-9A-F]{8,}\)/my_fclose(ADDR)/' "$1" >"$1.masked" && mv "$1.masked" "$1"
}

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# True when the program under test is a Windows build (run through an emulator such as wine).
# Its streams are text streams there: each line feed it writes arrives here as CR LF, and a
# byte 0x1A ends the input of a file or pipe.
on_windows() { [[ $QUARVEL == *.exe ]]; }

# True under the address sanitizer's fake stacks (detect_stack_use_after_return): they fill a
# pool that grows with the number of calls until it is full, so a peak of memory says nothing
# about the program's own there.
under_fake_stacks() { [[ ${ASAN_OPTIONS:-} == *detect_stack_use_after_return=1* ]]; }
# Whether the programs run under the thread sanitizer, whose shadow memory grows with every
# byte the program touches, so that a peak resident size says nothing of the program's own.
under_thread_sanitizer() { [[ -n ${TSAN_OPTIONS:-} ]]; }

# skip_on_windows WHAT: true (after saying so) when the program is a Windows build, for checks
# of things that do not exist there.
skip_on_windows() {
    on_windows || return 1
    echo "skipped on Windows: $*"
}

# The bytes of FILE as the program meant them: on Windows each CR LF back to LF, which the
# expectations use. Cases that check the CR LF itself read the file directly.
as_written() {
    if on_windows; then
        perl -0777 -pe 's/\r\n/\n/g' -- "$1"
    else
        cat -- "$1"
    fi
}

# expect_bytes WHAT ACTUAL_FILE EXPECTED_FILE
expect_bytes() {
    local actual=$2
    if on_windows; then
        as_written "$2" >actual.bytes
        actual=actual.bytes
    fi
    if ! cmp -s -- "$actual" "$3"; then
        fail "$1 differs (expected, then actual):"
        diff <(od -An -c -- "$3") <(od -An -c -- "$actual") | head -20 >&2
    fi
}

# expect_out / expect_err / expect_file PATH: the expected bytes come on standard input, so
# a heredoc gives them line by line. expect_*_printf takes a printf format instead, for
# bytes a heredoc cannot show.
expect_out() { cat >want.out; expect_bytes stdout out want.out; }
expect_err() { cat >want.err; expect_bytes stderr err want.err; }
expect_file() { cat >want.file; expect_bytes "file $1" "$1" want.file; }
expect_out_printf() { printf "$@" >want.out; expect_bytes stdout out want.out; }
expect_err_printf() { printf "$@" >want.err; expect_bytes stderr err want.err; }
expect_no_out() { expect_bytes stdout out /dev/null; }
expect_no_err() { expect_bytes stderr err /dev/null; }

# expect_err_because MESSAGE REASON: standard error is the one line "MESSAGE: REASON", REASON
# being the system's text for why a file was refused. A Windows C runtime words its reasons
# (and picks some) in its own way: there any non-empty reason is taken.
expect_err_because() {
    if on_windows; then
        as_written err >err.lines
        grep -qxF -- "$1: " <(sed -E 's/^(.*: ).+$/\1/' err.lines) && [ "$(wc -l <err.lines)" -eq 1 ] ||
            fail "stderr is not one line \"$1: REASON\": $(cat err.lines)"
    else
        printf '%s: %s\n' "$1" "$2" >want.err
        expect_bytes stderr err want.err
    fi
}

expect_status() {
    [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
}

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "ok"
}
