# SPDX-License-Identifier: MIT
# The man page and the README stay true to the program: every option that the usage text
# lists is described in the man page's OPTIONS section, and the exit statuses that both
# documents list are the ones the program returns.
src=${QUARVEL_SOURCE_DIR:?set QUARVEL_SOURCE_DIR to the source tree}
man_page=$src/man/quarvel.1
readme=$src/README.md

# The lines of a man page section, without its .SH line.
man_section() { awk -v name="$1" '$0 == ".SH " name || $0 == ".SH \"" name "\"" { on = 1; next }
                                  /^\.SH / { on = 0 } on' "$man_page"; }

# The usage text: printed on standard error by a run without names.
run
expect_status 1
expect_no_out
as_written err >usage.txt
grep -q 'inpfile \[outpfile\]' usage.txt || fail "no usage line in the usage text"

# Its options: the words at the start of the lines under "Legal options are:", and the
# forms in parentheses there (-d=63). In the man page, the tag line of each item under
# OPTIONS (.B \-v, .BI \-d= N).
usage_options=$(sed -n '/^Legal options are:/,/^[^ ]/p' usage.txt |
    grep -oE '(^|[ (])-[a-zA-Z](=[0-9]+)?' | tr -d ' (' | sort -u)
man_options=$(man_section OPTIONS | sed -n '/^\.TP$/{n;s/^\.BI\{0,1\} \\-\([a-zA-Z]=\{0,1\}\).*/-\1/p;}')
[ -n "$usage_options" ] || fail "no options found in the usage text"
for option in $usage_options; do
    case $option in *=*) option=${option%%=*}= ;; esac
    grep -qxF -- "$option" <<<"$man_options" ||
        fail "the usage text lists $option; the man page's OPTIONS section does not"
done
man_section SYNOPSIS | grep -q 'inpfile' && man_section SYNOPSIS | grep -q 'outpfile' ||
    fail "the man page's SYNOPSIS does not name inpfile and outpfile"

# The statuses each document lists: the man page's EXIT STATUS items, the README's table.
man_statuses=$(man_section "EXIT STATUS" | sed -n '/^\.TP$/{n;s/^\.B \([0-9][0-9]*\)$/\1/p;}' | tr '\n' ' ')
readme_statuses=$(awk '/^## / { on = ($0 == "## Exit status") } on' "$readme" |
    sed -n 's/^| \([0-9][0-9]*\) |.*/\1/p' | tr '\n' ' ')
[ "$man_statuses" = "0 1 2 " ] || fail "the man page lists the exit statuses [$man_statuses], not 0 1 2"
[ "$readme_statuses" = "0 1 2 " ] || fail "the README lists the exit statuses [$readme_statuses], not 0 1 2"

# And the program returns them: 0 for a listing (the README's sample), 1 for the usage text
# (above), 2 for an input that cannot be opened.
run "$src/samples/hello.html"
expect_status 0
expect_bytes "listing of samples/hello.html" out "$DATA/hello.terse"
expect_no_err
run missing.html
expect_status 2
expect_err <<'TEXT'
ERROR: could not open 'missing.html': No such file or directory
TEXT
