# SPDX-License-Identifier: MIT
# Two files and more: each line begins with the file's name; a file that cannot be read gets
# its message and exit status 2, and the others are still listed. An output that cannot be
# written gets exit status 2 too.
printf '<a href=1>' >one.html
printf '<b c=2>\n<d e>' >'two	files.html'
run one.html 'two	files.html'
expect_status 0
expect_no_err
expect_out_printf 'one.html\t1\ta\thref\t1\ntwo\\tfiles.html\t1\tb\tc\t2\ntwo\\tfiles.html\t2\td\te\n'

STDIN=one.html run - one.html
expect_out_printf '(standard input)\t1\ta\thref\t1\none.html\t1\ta\thref\t1\n'

# The man page's recipe: /dev/null in front makes even one file's lines carry its name.
run /dev/null one.html
expect_out_printf 'one.html\t1\ta\thref\t1\n'

mkdir folder
run missing.html one.html folder
expect_status 2
expect_out_printf 'one.html\t1\ta\thref\t1\n'
expect_err <<'TEXT'
quarvel-attrs: missing.html: No such file or directory
quarvel-attrs: folder: Is a directory
TEXT

if [ "$(id -u)" -ne 0 ]; then
    printf '<a b=c>' >locked.html
    chmod 000 locked.html
    run locked.html one.html
    expect_status 2
    expect_err <<'TEXT'
quarvel-attrs: locked.html: Permission denied
TEXT
fi

if [ -w /dev/full ]; then
    set +e
    launch one.html >/dev/full 2>err
    status=$?
    set -e
    expect_status 2
    expect_err <<'TEXT'
quarvel-attrs: standard output: No space left on device
TEXT
fi
