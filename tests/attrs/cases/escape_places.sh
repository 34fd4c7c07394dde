# SPDX-License-Identifier: MIT
# Fields are escaped several bytes at a time: each byte that needs an escape (a backslash, a
# tab, a zero byte), and a control byte that needs none, at every place of values of the
# lengths around 4, 8, 16 and 32 bytes, and values of those lengths with none; each is written
# where it stands, and nothing else changes.
: >in.html
: >want
line=0
for n in 1 2 3 4 5 7 8 9 15 16 17 31 32 33 40; do
    for ((p = 0; p < n; ++p)); do
        before=$(printf "%${p}s" '' | tr ' ' 'a')
        after=$(printf "%$((n - p - 1))s" '' | tr ' ' 'z')
        line=$((line + 1))
        printf '<i v="%s\\%s" t="%s\t%s" n="%s\000%s" c="%s\001%s" x="%s">\n' \
            "$before" "$after" "$before" "$after" "$before" "$after" "$before" "$after" "$before-$after" >>in.html
        printf '%d\ti\tv\t%s\\\\%s\n%d\ti\tt\t%s\\t%s\n%d\ti\tn\t%s\\0%s\n%d\ti\tc\t%s\001%s\n%d\ti\tx\t%s\n' \
            "$line" "$before" "$after" "$line" "$before" "$after" "$line" "$before" "$after" \
            "$line" "$before" "$after" "$line" "$before-$after" >>want
    done
done
run in.html
expect_status 0
expect_no_err
expect_bytes stdout out want

# A line's beginning longer than the short copy it mostly takes: a long file's name.
name=a-file-name-of-more-than-thirty-two-bytes.html
printf '<a b="c">' >"$name"
run "$name" "$name"
expect_out_printf '%s\t1\ta\tb\tc\n%s\t1\ta\tb\tc\n' "$name" "$name"
