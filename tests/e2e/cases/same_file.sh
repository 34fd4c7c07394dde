# SPDX-License-Identifier: MIT
# A file listed onto itself loses nothing: the listing reads the whole old file.
printf '<a>\n<b>\n' >page.html
run page.html page.html
if on_windows; then
    # An open file cannot be deleted on Windows, and creating it again would empty the
    # input: the listing is refused and the file stays as it was.
    expect_status 2
    expect_err <<'TEXT'
ERROR: could not create 'page.html': it is the input 'page.html'
TEXT
    expect_file page.html < <(printf '<a>\n<b>\n')
else
    expect_status 0
    expect_file page.html <<'TEXT'
1000:<a>
2001:
1000:<b>
2001:
TEXT
fi

# The output a link to the input: the link is replaced, the input stays as it was.
if ! skip_on_windows "an output that is a symbolic link to the input (wine follows ln -s links as the files they name)"; then
    printf '<c>' >real.html
    ln -s real.html alias.html
    run real.html alias.html
    expect_status 0
    expect_file real.html < <(printf '<c>')
    expect_file alias.html <<'TEXT'
1000:<c>
TEXT
fi

# Standard output onto the input itself: appended to it, or opened on it for reading and
# writing, with the input named or as standard input. Expected: refused before anything is
# read, with one message and status 2, the input as it was. Listed anyway, every record
# written would be read back as input and the file would grow until the disk is full, so a
# time limit and a file size limit (64 MiB) keep a regression from running away.
if ! skip_on_windows "standard output onto the input (under wine the identity of an inherited standard handle is not seen)"; then
yes '<p class="x">hello</p>' | head -c 1M >grow.html
cp grow.html grow.orig
bounded="timeout 60 ${QUARVEL_EMULATOR:-}"
for how in append read-write stdin-append; do
    cp grow.orig grow.html
    set +e
    (
        ulimit -f 65536
        export QUARVEL_EMULATOR=$bounded
        case $how in
            append) launch grow.html >>grow.html 2>err ;;
            read-write) launch grow.html 1<>grow.html 2>err ;;
            stdin-append) launch - <grow.html >>grow.html 2>err ;;
        esac
    )
    status=$?
    set -e
    expect_status 2
    if [ "$how" = stdin-append ]; then
        expect_err <<'TEXT'
ERROR: could not create '-': standard output is the input '-'
TEXT
    else
        expect_err <<'TEXT'
ERROR: could not create '-': standard output is the input 'grow.html'
TEXT
    fi
    expect_bytes "the input after standard output onto it ($how)" grow.html grow.orig
done
# A name that cannot be replaced (a link into /proc) and leads to the input: refused too.
launched grow.html /dev/stdin <grow.html >out 2>err
expect_status 2
expect_no_out
expect_err <<'TEXT'
ERROR: could not create '/dev/stdin': it is the input 'grow.html'
TEXT
expect_bytes "the input after naming it as /dev/stdin" grow.html grow.orig
# Appending to another file is what it always was: the old bytes, then the listing.
printf 'old\n' >other.txt
launched real.html >>other.txt 2>err
expect_status 0
expect_no_err
expect_file other.txt <<'TEXT'
old
1000:<c>
TEXT
fi
