# SPDX-License-Identifier: MIT
# An input of 1.7 MB of tags whose attributes have the common shape, listed on the thread beside
# the lexer from the lexer's records: valueless attributes, '/' between attributes and behind
# the last, a name right behind a closing quote, values that hold '=', '/' and blanks, a
# reference, 31 names in the 64 bytes behind the element's name, and, of no common shape, a
# value that holds '>'. Under the HTML and XML rules (the listing rules keep no records, and end
# a tag at its first '>'), decoded or not, one element alone.
blocks=10000
names=$(awk 'BEGIN { for (i = 0; i < 31; i++) printf " %c", 97 + i % 26 }')
awk -v blocks=$blocks -v names="$names" 'BEGIN {
    for (b = 0; b < blocks; b++) {
        printf "<input x=\"1\" checked/y=\"\"/>t\n"
        printf "<a b=\"x=y / z\"c=\"=\" href=\"/u?a=1&amp;b=2\">l</a>\n"
        printf "<q%s>\n<img alt=\"a > b\" x >\n", names
    }
}' >shapes.html
# The lines, with the values as written (decoded: 1), and of the a tags alone (links: 1).
want() {
    awk -v blocks=$blocks -v decoded="${1:-0}" -v links="${2:-0}" 'BEGIN {
        amp = decoded ? "&" : "&amp;"
        for (b = 0; b < blocks; b++) {
            line = 4 * b + 1
            if (!links) printf "%d\tinput\tx\t1\n%d\tinput\tchecked\n%d\tinput\ty\t\n", line, line, line
            printf "%d\ta\tb\tx=y / z\n%d\ta\tc\t=\n%d\ta\thref\t/u?a=1%sb=2\n", line + 1, line + 1, line + 1, amp
            if (links) continue
            for (i = 0; i < 31; i++) printf "%d\tq\t%c\n", line + 2, 97 + i % 26
            printf "%d\timg\talt\ta > b\n%d\timg\tx\n", line + 3, line + 3
        }
    }'
}
want >want_all
want 1 >want_decoded
want 1 1 >want_links
for rules in html xml; do
    run --rules=$rules shapes.html
    expect_status 0
    expect_no_err
    expect_bytes stdout out want_all
    run --rules=$rules --decode shapes.html
    expect_bytes stdout out want_decoded
done
run -e a --decode shapes.html
expect_status 0
expect_bytes stdout out want_links
