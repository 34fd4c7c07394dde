# SPDX-License-Identifier: MIT
# Every option: --help and --version, -a and -e (repeated, case-blind, short and long forms),
# --decode, "--" and the usage errors.
cat >page.html <<'HTML'
<A HREF="a.html" Class=x><img src=i.png alt="A &amp; B"><link href='s.css' rel=stylesheet>
<a href="?x=1&copy=2&amp;y=&#x41;&#150;&notin;">
HTML

run --help
expect_status 0
expect_no_err
head -n 1 out >first
expect_file first <<'TEXT'
Usage: quarvel-attrs [OPTION]... [FILE]...
TEXT
grep -q -- '--decode' out || fail "--help does not name --decode"

run --version
expect_status 0
expect_no_err
as_written out | grep -Eq '^quarvel-attrs \(Quarvel\) [0-9]+\.[0-9]+\.[0-9]+$' || fail "--version: $(cat out)"

run -a href page.html
expect_status 0
expect_out_printf '1\tA\tHREF\ta.html\n1\tlink\thref\ts.css\n2\ta\thref\t?x=1&copy=2&amp;y=&#x41;&#150;&notin;\n'

run -aSRC --attribute=rel --attribute ALT page.html
expect_out_printf '1\timg\tsrc\ti.png\n1\timg\talt\tA &amp; B\n1\tlink\trel\tstylesheet\n'

run -e a -e IMG -a class -a alt page.html
expect_out_printf '1\tA\tClass\tx\n1\timg\talt\tA &amp; B\n'

run --element=link page.html
expect_out_printf '1\tlink\thref\ts.css\n1\tlink\trel\tstylesheet\n'

# A name longer than every wanted one, and a prefix of a wanted one, match none.
run -a hre -a hrefs page.html
expect_status 0
expect_no_out

run --decode -a alt -a href -e a -e img page.html
expect_out_printf '1\tA\tHREF\ta.html\n1\timg\talt\tA & B\n2\ta\thref\t?x=1&copy=2&y=A\342\200\223\342\210\211\n'

# "--" ends the options: "-a" is then a file's name.
printf '<q cite=c>' >-a
run -- -a
expect_status 0
expect_out_printf '1\tq\tcite\tc\n'
run -e q -- -a page.html
expect_out_printf -- '-a\t1\tq\tcite\tc\n'

# Long options may be shortened while only one begins so.
run --attr=src --el img --dec page.html
expect_status 0
expect_out_printf '1\timg\tsrc\ti.png\n'
run --e=img --a alt page.html
expect_out_printf '1\timg\talt\tA &amp; B\n'

run --bogus page.html
expect_status 1
expect_no_out
expect_err <<'TEXT'
quarvel-attrs: unrecognized option '--bogus'
Try 'quarvel-attrs --help' for more information.
TEXT

run -x page.html
expect_status 1
expect_err <<'TEXT'
quarvel-attrs: invalid option -- 'x'
Try 'quarvel-attrs --help' for more information.
TEXT

run page.html -a
expect_status 1
expect_no_out
expect_err <<'TEXT'
quarvel-attrs: option requires an argument -- 'a'
Try 'quarvel-attrs --help' for more information.
TEXT

run --element
expect_status 1
expect_err <<'TEXT'
quarvel-attrs: option requires an argument -- '--element'
Try 'quarvel-attrs --help' for more information.
TEXT

# --rules: html by default, xml and listing, long or shortened, joined or not; under the XML
# rules --decode takes only numeric references and XML's five names.
run --help
grep -q -- '--rules=RULES' out || fail "--help does not name --rules"
run --rules xml --decode -a href page.html
expect_status 0
expect_out_printf '1\tA\tHREF\ta.html\n1\tlink\thref\ts.css\n2\ta\thref\t?x=1&copy=2&y=A\302\226&notin;\n'
run --rul=html --decode -a href -e a page.html
expect_out_printf '1\tA\tHREF\ta.html\n2\ta\thref\t?x=1&copy=2&y=A\342\200\223\342\210\211\n'
printf '<a b="1>2">' >quoted.html
run --rules=listing quoted.html
expect_out_printf '1\ta\tb\t1\n'
run quoted.html
expect_out_printf '1\ta\tb\t1>2\n'

run --rules=sgml page.html
expect_status 1
expect_no_out
expect_err <<'TEXT'
quarvel-attrs: invalid argument for '--rules': 'sgml' (html, xml or listing)
Try 'quarvel-attrs --help' for more information.
TEXT

run --rules
expect_status 1
expect_err <<'TEXT'
quarvel-attrs: option requires an argument -- '--rules'
Try 'quarvel-attrs --help' for more information.
TEXT
