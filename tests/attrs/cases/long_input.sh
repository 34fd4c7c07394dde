# SPDX-License-Identifier: MIT
# An input of 1.6 MB, long enough for its attributes to be listed on the thread beside the
# lexer, through its chunks many times over: every kind of tag comes out as in a short page,
# in order, across the thread's start and the chunks' ends. Each block of five lines holds a
# tag the lexer reads whole, one whose link has a reference, one cut into pieces by a value of
# 5000 bytes, one of 40 attributes (more than the lexer keeps), and tags with none.
value=$(head -c 5000 /dev/zero | tr '\0' v)
blocks=300
awk -v blocks=$blocks -v value="$value" 'BEGIN {
    for (b = 0; b < blocks; b++) {
        printf "<p class=\"a&amp;b\" id=x>t</p>\n<a href=\x27/u?a=1&amp;b=2\x27 title=T>l</a>\n"
        printf "<div data-v=\"%s\">\n<img", value
        for (i = 1; i <= 40; i++) printf " a%d=%d", i, i
        printf ">\n<br></p>\n"
    }
}' >long.html
# The lines, with the values as written (decoded: 1) and of the links alone (links: 1).
want() {
    awk -v blocks=$blocks -v value="$value" -v decoded="${1:-0}" -v links="${2:-0}" 'BEGIN {
        amp = decoded ? "&" : "&amp;"
        for (b = 0; b < blocks; b++) {
            line = 5 * b + 1
            if (links) { printf "%d\ta\thref\t/u?a=1%sb=2\n", line + 1, amp; continue }
            printf "%d\tp\tclass\ta%sb\n%d\tp\tid\tx\n", line, amp, line
            printf "%d\ta\thref\t/u?a=1%sb=2\n%d\ta\ttitle\tT\n", line + 1, amp, line + 1
            printf "%d\tdiv\tdata-v\t%s\n", line + 2, value
            for (i = 1; i <= 40; i++) printf "%d\timg\ta%d\t%d\n", line + 3, i, i
        }
    }'
}
want >want_all
want 1 >want_decoded
want 1 1 >want_links
for rules in html xml listing; do
    run --rules=$rules long.html
    expect_status 0
    expect_no_err
    expect_bytes stdout out want_all
done
run --decode long.html
expect_bytes stdout out want_decoded
run --rules=xml --decode long.html
expect_bytes stdout out want_decoded
run -e A -a HREF --decode long.html
expect_bytes stdout out want_links

# Two inputs, the second from standard input: each line begins with the input's name.
{ sed 's/^/long.html\t/' want_links; sed 's/^/(standard input)\t/' want_links; } >want_named
STDIN=long.html run -e a -a href --decode long.html -
expect_bytes stdout out want_named

# The reader goes away early: with SIGPIPE at its default the program is killed by it and
# says nothing; with SIGPIPE ignored it ends at the failed write with status 2 and one message
# (the listing thread's write failed, and the lexer's thread stopped). `timeout` turns a
# hang into status 124.
if ! skip_on_windows "SIGPIPE does not exist there; a closed pipe is a failed write"; then
bounded="timeout 60 ${QUARVEL_EMULATOR:-}"
set +e
QUARVEL_EMULATOR=$bounded launch long.html long.html 2>err | head -n 1 >first
status=${PIPESTATUS[0]}
set -e
expect_status 141
expect_no_err
[ "$(cat first)" = "$(printf 'long.html\t1\tp\tclass\ta&amp;b')" ] || fail "the first line is '$(cat first)'"
set +e
(
    trap '' PIPE
    QUARVEL_EMULATOR=$bounded launch long.html long.html 2>err | head -n 1 >first
    exit "${PIPESTATUS[0]}"
)
status=$?
set -e
expect_status 2
expect_err <<'TEXT'
quarvel-attrs: standard output: Broken pipe
TEXT
fi
