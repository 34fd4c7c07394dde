# SPDX-License-Identifier: MIT
# Two files and more: each line begins with the file's name; a file that cannot be read gets
# its message and exit status 2, and the others are still listed. An output that cannot be
# written gets exit status 2 too.
printf '<a href=1>' >one.html
# A tab in the name is written as \t in the name field too; Windows has no such names.
if on_windows; then
    two='two files.html' two_field='two files.html'
else
    two='two	files.html' two_field='two\\tfiles.html'
fi
printf '<b c=2>\n<d e>' >"$two"
run one.html "$two"
expect_status 0
expect_no_err
expect_out_printf "one.html\t1\ta\thref\t1\n$two_field\t1\tb\tc\t2\n$two_field\t2\td\te\n"

STDIN=one.html run - one.html
expect_out_printf '(standard input)\t1\ta\thref\t1\none.html\t1\ta\thref\t1\n'

# The man page's recipe: /dev/null in front makes even one file's lines carry its name.
run /dev/null one.html
expect_out_printf 'one.html\t1\ta\thref\t1\n'

mkdir folder
run missing.html one.html folder
expect_status 2
expect_out_printf 'one.html\t1\ta\thref\t1\n'
# Windows refuses to open a folder as a file, and says so as a denied permission.
if on_windows; then folder_reason='Permission denied'; else folder_reason='Is a directory'; fi
expect_err <<TEXT
quarvel-attrs: missing.html: No such file or directory
quarvel-attrs: folder: $folder_reason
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

# A closed standard output is no place for the listing, and a closed standard input holds no
# tags: each is said so, with exit status 2.
if ! skip_on_windows "the guard of closed standard descriptors is POSIX only"; then
    launched one.html >&- 2>err
    expect_status 2
    expect_err <<'TEXT'
quarvel-attrs: standard output: Bad file descriptor
TEXT
    launched - one.html <&- >out 2>err
    expect_status 2
    expect_out_printf 'one.html\t1\ta\thref\t1\n'
    expect_err <<'TEXT'
quarvel-attrs: -: Bad file descriptor
TEXT
fi
