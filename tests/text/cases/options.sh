# SPDX-License-Identifier: MIT
# Every option: --help and --version (whole and shortened), "--", and the usage errors.
printf '<p>one &amp; two</p>' >page.html

run --help
expect_status 0
expect_no_err
head -n 1 out >first
expect_file first <<'TEXT'
Usage: quarvel-text [OPTION]... [FILE]...
TEXT

run --he
expect_status 0
head -n 1 out >first
expect_file first <<'TEXT'
Usage: quarvel-text [OPTION]... [FILE]...
TEXT

run --version
expect_status 0
expect_no_err
as_written out | grep -Eq '^quarvel-text \(Quarvel\) [0-9]+\.[0-9]+\.[0-9]+$' || fail "--version: $(cat out)"

run page.html --vers
expect_status 0
as_written out | grep -Eq '^quarvel-text \(Quarvel\)' || fail "--vers: $(cat out)"

run page.html
expect_status 0
expect_no_err
expect_out_printf 'one & two\n'

# "--" ends the options: "--help" is then a file's name.
printf 'named so' >--help
run -- --help
expect_status 0
expect_out_printf 'named so\n'

run -x page.html
expect_status 1
expect_no_out
expect_err <<'TEXT'
quarvel-text: invalid option -- 'x'
Try 'quarvel-text --help' for more information.
TEXT

run --bogus page.html
expect_status 1
expect_no_out
expect_err <<'TEXT'
quarvel-text: unrecognized option '--bogus'
Try 'quarvel-text --help' for more information.
TEXT

# "--" shortens none, and a word that begins several options names none.
run --help=x
expect_status 1
expect_err <<'TEXT'
quarvel-text: unrecognized option '--help=x'
Try 'quarvel-text --help' for more information.
TEXT
