# SPDX-License-Identifier: MIT
# A message about the input comes after every record before it, also when the records and
# the messages go to one file or one pipe (2>&1) and the listing is long: the zero-byte report
# of a token far into the input stands right in front of that token's record. A second token
# with a zero byte is mended without a report.
page_lines=200000
{
    yes '<p>x</p>' | head -n "$page_lines"
    printf 'a\0b\n'
    yes '<p>x</p>' | head -n 1000
    printf '<i\0>\n'
} >late.html

# want LAYOUT: the listing and the report, worked out line by line: a tag, the text, a tag and
# the line feed for each page line, then the mended tokens.
want() {
    awk -v layout="$1" -v page="$page_lines" '
        function rec(n, terse, verbose) { print (layout == "-v -n" ? n verbose : terse) }
        function page_line(n) {
            rec(n, "1000:<p>", "/Tag: '\''<p>'\''"); rec(n, "2000:x", "/Txt: '\''x'\''")
            rec(n, "1000:</p>", "/Tag: '\''</p>'\''"); rec(n, "2001:", "/Txt+LF: '\'''\''")
        }
        BEGIN {
            for (n = 1; n <= page; n++) page_line(n)
            print "ERROR: zero-byte on or near line " page + 1 " of late.html"
            rec(page + 1, "2001:a b", "/Txt+LF: '\''a b'\''")
            for (n = page + 2; n <= page + 1001; n++) page_line(n)
            rec(page + 1002, "1000:<i >", "/Tag: '\''<i >'\''"); rec(page + 1002, "2001:", "/Txt+LF: '\'''\''")
        }'
}

for layout in "" "-v -n"; do
    want "$layout" >want.both
    launched $layout late.html >both 2>&1
    expect_status 0
    expect_bytes "records and messages in one file ($layout)" both want.both
    set +e
    launch $layout late.html 2>&1 | cat >both
    status=${PIPESTATUS[0]}
    set -e
    expect_status 0
    expect_bytes "records and messages in one pipe ($layout)" both want.both
done
