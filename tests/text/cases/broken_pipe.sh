# SPDX-License-Identifier: MIT
# The reader of the text goes away early (`quarvel-text big.html | head -1`), on a page long
# enough for its text to be written by the library's text thread. Expected: with SIGPIPE at
# its default the program ends at once, killed by it (status 141 in bash), and says nothing;
# with SIGPIPE ignored it ends at the failed write with status 2 and one message naming the
# reason. Either way it ends long before it could have read the whole input, and `timeout`
# turns a hang into status 124.
if ! skip_on_windows "SIGPIPE does not exist there; a closed pipe is a failed write"; then
yes '<p class="x">hello <b>world</b></p>' | head -c 40M >big.html
into_closed_pipe big.html
expect_status 141
expect_no_err
[ "$(cat first)" = "hello world" ] || fail "the first line is '$(cat first)'"

into_closed_pipe ignored big.html
expect_status 2
expect_err <<'TEXT'
quarvel-text: standard output: Broken pipe
TEXT
[ "$(cat first)" = "hello world" ] || fail "the first line is '$(cat first)' with SIGPIPE ignored"
fi
