# SPDX-License-Identifier: MIT
# The reader of the listing goes away early (`quarvel big.html | head -1`). Expected: with
# SIGPIPE at its default the program ends at once, killed by it (status 141 in bash), and
# says nothing; with SIGPIPE ignored it ends at the first failed write with status 2 and
# exactly one "could not write" message. Either way it ends long before it could have
# listed the whole input, and `timeout` turns a hang into status 124.
if ! skip_on_windows "SIGPIPE does not exist there; a closed pipe is a failed write (status 2, one message)"; then
yes '<p class="x">hello</p>' | head -c 40M >big.html
want_first='1000:<p class="x">'

started=$SECONDS
into_closed_pipe big.html
expect_status 141
expect_no_err
[ "$(cat first)" = "$want_first" ] || fail "the first record is '$(cat first)'"
[ $((SECONDS - started)) -lt 30 ] || fail "took $((SECONDS - started)) s to notice the closed pipe"

started=$SECONDS
into_closed_pipe ignored big.html
expect_status 2
expect_err <<'TEXT'
ERROR: could not write '-'
TEXT
[ "$(cat first)" = "$want_first" ] || fail "the first record is '$(cat first)' with SIGPIPE ignored"
[ $((SECONDS - started)) -lt 30 ] || fail "took $((SECONDS - started)) s to notice the failed write"

# Numbered and verbose: the same, the first record being the first line's tag.
into_closed_pipe -v -n big.html
expect_status 141
expect_no_err
[ "$(cat first)" = "1/Tag: '<p class=\"x\">'" ] || fail "the first verbose record is '$(cat first)'"
fi
