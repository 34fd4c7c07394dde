# SPDX-License-Identifier: MIT
# An end tag has no attributes in any of its pieces. A long one is cut, and the piece that
# goes on from it may begin with bytes that read as a start tag ("<b x=1>" inside the end tag
# "</a yyy...<b x=1>"): nothing is listed for it, wherever the cut falls, on the caller's
# thread and on the listing thread beside the lexer (behind 300 KB of tags without attributes).
padding=$(head -c 4200 /dev/zero | tr '\0' y)
for lead in 0 30000; do
    : >ends.html
    for ((i = 0; i < lead; ++i)); do printf '<i>t</i>\n' >>ends.html; done
    : >want
    line=$lead
    for n in 4086 4088 4089 4090 4091 4092 4093 4095 4096; do
        printf '</a %s<b x=1>\n<p q=r>\n' "${padding:0:n}" >>ends.html
        printf '%d\tp\tq\tr\n' $((line + 2)) >>want
        line=$((line + 2))
    done
    for rules in html xml listing; do
        run --rules=$rules ends.html
        expect_status 0
        expect_no_err
        expect_bytes stdout out want
    done
done
