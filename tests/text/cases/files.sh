# SPDX-License-Identifier: MIT
# Standard input, several files (each line behind the file's name), a file that cannot be
# read (its message and exit status 2, the others still read), an output that cannot be
# written, and an input that is the output itself.
printf '<p>one</p><p>two</p>' >one.html
if on_windows; then
    two='two files.html' two_field='two files.html'
else
    two='two	files.html' two_field='two\\tfiles.html'
fi
printf '<ul><li>a<li>b</ul>' >"$two"

STDIN=one.html run
expect_status 0
expect_no_err
expect_out_printf 'one\n\ntwo\n'

STDIN=one.html run -
expect_out_printf 'one\n\ntwo\n'

run one.html "$two"
expect_status 0
expect_no_err
expect_out_printf "one.html\tone\none.html\t\none.html\ttwo\n$two_field\ta\n$two_field\tb\n"

STDIN="$two" run - one.html
expect_out_printf '(standard input)\ta\n(standard input)\tb\none.html\tone\none.html\t\none.html\ttwo\n'

# An empty page has no lines, so no name either; /dev/null in front makes a lone page's
# lines carry its name.
: >empty.html
run /dev/null empty.html one.html
expect_status 0
expect_out_printf 'one.html\tone\none.html\t\none.html\ttwo\n'

mkdir folder
run missing.html one.html folder
expect_status 2
expect_out_printf 'one.html\tone\none.html\t\none.html\ttwo\n'
if on_windows; then folder_reason='Permission denied'; else folder_reason='Is a directory'; fi
expect_err <<TEXT
quarvel-text: missing.html: No such file or directory
quarvel-text: folder: $folder_reason
TEXT

if [ "$(id -u)" -ne 0 ] && ! on_windows; then
    printf '<p>x' >locked.html
    chmod 000 locked.html
    run locked.html one.html
    expect_status 2
    expect_err <<'TEXT'
quarvel-text: locked.html: Permission denied
TEXT
fi

if [ -w /dev/full ]; then
    set +e
    launch one.html >/dev/full 2>err
    status=$?
    set -e
    expect_status 2
    expect_err <<'TEXT'
quarvel-text: standard output: No space left on device
TEXT
fi

# Its own text appended to the page would be read again without end: refused, and the
# other files are still read.
if ! on_windows; then
    cp one.html self.html
    set +e
    launch self.html one.html >>self.html 2>err
    status=$?
    set -e
    expect_status 2
    expect_err <<'TEXT'
quarvel-text: self.html: input file is output file
TEXT
    expect_bytes "the page" self.html <(printf '<p>one</p><p>two</p>one.html\tone\none.html\t\none.html\ttwo\n')
fi

# A closed standard output is no place for the text: said so, and nothing read.
if ! skip_on_windows "the guard of closed standard descriptors is POSIX only"; then
    launched one.html >&- 2>err
    expect_status 2
    expect_err <<'TEXT'
quarvel-text: standard output: Bad file descriptor
TEXT
fi
