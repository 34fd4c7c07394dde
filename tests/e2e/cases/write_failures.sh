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
ERROR: could not create '-'
TEXT
fi
