# SPDX-License-Identifier: MIT
# A listing that cannot be written ends with one message and status 2.
printf '<p>x</p>\n' >in.html
if [ -w /dev/full ]; then
    launched in.html >/dev/full 2>err
    expect_status 2
    expect_err <<'TEXT'
ERROR: could not write '-'
TEXT
fi

# Standard output closed at start: nothing may land in the first named file by mistake.
# Descriptors closed by the parent are a POSIX matter; the guard that holds them is not built
# on Windows.
if ! skip_on_windows "standard output closed at start (descriptors closed by the parent)"; then
    printf 'keep' >old.txt
    launched -d in.html old2.txt >&- 2>err
    expect_status 0
    expect_no_err
    expect_file old2.txt <<'TEXT'
1000:<p>
2000:x
1000:</p>
2001:
TEXT
    launched in.html >&- 2>err
    expect_status 2
    expect_err <<'TEXT'
ERROR: could not create '-': Bad file descriptor
TEXT
fi

# A write that fails far into a long listing, while the records are written beside the
# lexing: the listing stops there by itself, though its input never ends, with one message
# and status 2, and what reached the output is the listing up to the failure, in order.
# A full disk is a file size limit with its signal ignored, so the write fails instead.
if ! skip_on_windows "file size limits and endless pipes into a Windows build"; then
    page='<p class="x">hello</p>'
    # The first MiB of the listing of the endless page: each line gives four records.
    yes "$page" | head -n 30000 | launch - 2>/dev/null | head -c 1048576 >want.first
    for target in limited.txt /dev/full; do
        [ "$target" = /dev/full ] && [ ! -w /dev/full ] && continue
        set +e
        (
            trap '' XFSZ
            ulimit -f 1024  # KiB
            yes "$page" | QUARVEL_EMULATOR="timeout 60 ${QUARVEL_EMULATOR:-}" launch - "$target" 2>err
            exit "${PIPESTATUS[1]}"
        )
        status=$?
        set -e
        expect_status 2
        expect_err <<TEXT
ERROR: could not write '$target'
TEXT
    done
    expect_bytes "the listing up to the full disk" limited.txt want.first
fi
