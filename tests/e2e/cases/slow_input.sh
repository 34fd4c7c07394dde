# SPDX-License-Identifier: MIT
# An input that comes in pieces with pauses (a FIFO fed by this script): before the program
# waits for the next piece, the records of every token that the pieces so far complete have
# reached the output, in a file, and on a terminal when `script` can make one. Checked for a
# short listing and for one long enough to be handed to the writer thread before the pauses
# begin, in the terse and the numbered layouts. The long first piece (63,000 bytes) is still
# less than one read of the input asks for, so its last read comes up short however the pipe
# splits it. Each wait is bounded; nothing sleeps longer than the output takes to arrive.
if ! skip_on_windows "a FIFO fed while a Windows build reads it"; then

line='<p>x</p>'
# records LAYOUT FIRST LAST: the records of lines FIRST..LAST of the page, worked out from
# the layout: a tag, the text, a tag, the line feed.
records() {
    local n
    for ((n = $2; n <= $3; n++)); do
        if [ "$1" = -n ]; then
            printf '%d/1000:<p>\n%d/2000:x\n%d/1000:</p>\n%d/2001:\n' $n $n $n $n
        else
            printf '1000:<p>\n2000:x\n1000:</p>\n2001:\n'
        fi
    done
}

# arrived FILE WANT: true once FILE holds the bytes of WANT (at most 20 s), else reports it.
arrived() {
    local size deadline=$((SECONDS + 20))
    size=$(stat -c %s "$2")
    while [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -lt "$size" ] && [ $SECONDS -lt $deadline ]; do
        sleep 0.01
    done
    cmp -s "$1" "$2" && return 0
    fail "$3: the output is not what the pieces so far make"
    diff <(od -An -c "$2" | tail -3) <(od -An -c "$1" | tail -3) >&2
    return 1
}

# feed_and_check SINK LAYOUT LINES: the page in three pieces and an end, each piece checked
# at the sink (a file, or a terminal, whose line feeds arrive as CR LF).
feed_and_check() {
    local sink=$1 layout=$2 lines=$3 quarvel pid what="$1 $2, $3 lines"
    rm -f feed got want
    mkfifo feed
    # Both bounded, so that a listing that never ends fails the case instead of hanging it.
    if [ "$sink" = file ]; then
        QUARVEL_EMULATOR="timeout 60 ${QUARVEL_EMULATOR:-}" launch $layout feed got 2>err &
    else
        printf -v quarvel '%q ' ${QUARVEL_EMULATOR:-} "$QUARVEL" $layout feed -
        # An emulator's log descriptor (see launch), opened by the shell that script starts.
        if [ -n "${QUARVEL_EMULATOR_LOGS:-}" ]; then
            quarvel="exec 200>$(printf %q "$QUARVEL_EMULATOR_LOGS/run.terminal.$layout.$lines.log"); $quarvel"
        fi
        # script runs the command with $SHELL, which may be a shell that cannot open a
        # descriptor above 9; the command line above is bash's.
        SHELL=$BASH timeout 60 script -q -e -f -c "$quarvel 2>err" /dev/null </dev/null >got &
    fi
    pid=$!
    # Opened for reading and writing, which does not wait for the program to open it, and the
    # first piece fits in the FIFO: no step here can hang.
    exec 3<>feed
    to_sink() { if [ "$sink" = file ]; then cat; else sed 's/$/\r/'; fi; }

    yes "$line" | head -n "$lines" >&3
    records "$layout" 1 "$lines" | to_sink >want
    if arrived got want "$what, first piece"; then
        printf '%s\n' "$line" >&3
        records "$layout" $((lines + 1)) $((lines + 1)) | to_sink >>want
        if arrived got want "$what, second piece"; then
            # A text and a tag: the text ends where the tag begins, the tag at its '>'.
            printf 'tail<b>' >&3
            if [ "$layout" = -n ]; then
                printf '%d/2000:tail\n%d/1000:<b>\n' $((lines + 2)) $((lines + 2))
            else
                printf '2000:tail\n1000:<b>\n'
            fi | to_sink >>want
            arrived got want "$what, third piece" || true
        fi
    fi
    exec 3>&-
    set +e
    wait "$pid"
    status=$?
    set -e
    expect_status 0
    expect_no_err
    cmp -s got want || fail "$what: more records at the end of the input"
}

for sink in file terminal; do
    if [ "$sink" = terminal ] && ! script -q -c true /dev/null </dev/null >/dev/null 2>&1; then
        echo "skipped the terminal: no working script(1)"
        continue
    fi
    for layout in "" -n; do
        for lines in 1 7000; do
            feed_and_check "$sink" "$layout" "$lines"
        done
    done
done
fi
