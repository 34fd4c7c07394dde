# SPDX-License-Identifier: MIT
# --help, -h and --version alone on the line, with nothing of that name about: the usage
# text (or the version) on standard output and status 0. Anywhere else, or when a file of
# that name exists, they are names like any other word.
src=${QUARVEL_SOURCE_DIR:?set QUARVEL_SOURCE_DIR to the source tree}

# The usage text as a usage error prints it on standard error.
run
expect_status 1
as_written err >usage.txt
# The version the build says it has: the project's, with .0 when it gives no patch number.
version=$(sed -n 's/^project(quarvel VERSION \([0-9.]*\) .*/\1/p' "$src/CMakeLists.txt")
[[ $version == *.*.* ]] || version=$version.0
[ "$version" = 1.42.0 ] || fail "the project's version is $version, the documentation says 1.42.0"

for word in --help -h; do
    run "$word"
    expect_status 0
    expect_no_err
    expect_bytes "usage for $word" out usage.txt
done
run --version
expect_status 0
expect_no_err
expect_out_printf 'quarvel %s\n' "$version"

# Not alone, or not exactly these words: names, which here name nothing.
while IFS='|' read -r name words; do
    # shellcheck disable=SC2086
    run $words
    expect_status 2
    expect_no_out
    expect_err_because "ERROR: could not open '$name'" "No such file or directory"
done <<'CASES'
--help|--help out.txt
--help|-v --help
-h|-n -h -
--version|--version out.txt
--Help|--Help
-help|-help
CASES
[ ! -e out.txt ] || fail "a help word with an output name made a file"

# A file, or a link leading nowhere, of that name: listed (or refused) as the name it is.
printf '<p>' >--help
printf '<q>' >--version
for word in --help ./--help; do
    run "$word"
    expect_status 0
    expect_out <<'TEXT'
1000:<p>
TEXT
done
run --version
expect_status 0
expect_out <<'TEXT'
1000:<q>
TEXT
if ! skip_on_windows "a link that leads nowhere"; then
    ln -s nowhere.html -- -h
    run -h
    expect_status 2
    expect_no_out
    expect_err_because "ERROR: could not open '-h'" "No such file or directory"
fi
rm -f -- --help --version -h

# A standard output that is closed or full: the message of a failed write, and status 2.
if ! skip_on_windows "a standard output closed by the parent, and /dev/full"; then
launched --help >&- 2>err
expect_status 2
expect_err <<'TEXT'
ERROR: could not write '-'
TEXT
if [ -w /dev/full ]; then
    launched --version >/dev/full 2>err
    expect_status 2
    expect_err <<'TEXT'
ERROR: could not write '-'
TEXT
fi
fi
