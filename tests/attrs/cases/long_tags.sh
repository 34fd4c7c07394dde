# SPDX-License-Identifier: MIT
# Tags of any length: a value of 10,000 bytes and a tag of 1000 attributes, which the listing
# cuts into pieces, come out whole; a tag of 100 MB is read in constant memory.
value=$(head -c 10000 /dev/zero | tr '\0' v)
printf '<p>\n<img alt=x src="%s" id=y>' "$value" >long_value.html
run long_value.html
expect_status 0
expect_out_printf '2\timg\talt\tx\n2\timg\tsrc\t%s\n2\timg\tid\ty\n' "$value"

# 1000 attributes; and the same with every blank a line end, which past two thirds of the
# token cuts it there: the value's line end stays one, but for the listing rules, where it
# comes back a blank.
: >want
: >want_lines
{
    printf '<div'
    for i in $(seq 1 1000); do
        printf ' data-a%d="v %d"' "$i" "$i"
        printf '1\tdiv\tdata-a%d\tv %d\n' "$i" "$i" >>want
        printf '1\tdiv\tdata-a%d\tv\\n%d\n' "$i" "$i" >>want_lines
    done
    printf '>'
} >many.html
run many.html
expect_bytes stdout out want
tr ' ' '\n' <many.html >many_lines.html
run many_lines.html
expect_bytes stdout out want_lines
run --rules=xml many_lines.html
expect_bytes stdout out want_lines
run --rules=listing many_lines.html
expect_bytes stdout out want

# An element name longer than the 4095 bytes kept is listed by those, with a message.
element=$(head -c 5000 /dev/zero | tr '\0' e)
printf '<%s a=b>' "$element" >long_element.html
run long_element.html
expect_status 0
expect_out_printf '1\t%s\ta\tb\n' "${element:0:4095}"
expect_err <<'TEXT'
quarvel-attrs: long_element.html:1: element name longer than 4095 bytes, listed by its first 4095
TEXT

case ${QUARVEL_EMULATOR:-} in
    '' | *qemu-*) ;;
    *)
        echo "skipped the 100 MB tag: too slow under ${QUARVEL_EMULATOR%% *}"
        return 0
        ;;
esac
# One attribute of a 100 MB value: its line holds every byte, and the peak memory stays that
# of small tags (within 2 MB). The small tags fill more than a quarter megabyte, so that both
# inputs are listed beside the lexer on a thread of its own, whose memory is then in both.
peak_kb() {  # FILE: the program's peak resident size in KB, listing FILE into ./out
    /usr/bin/time -f %M -o peak ${QUARVEL_EMULATOR:+$QUARVEL_EMULATOR} "$QUARVEL" "$1" >out 2>err
    cat peak
}
{ printf '<a href="'; head -c 100000000 /dev/zero | tr '\0' x; printf '" b=c>'; } >big.html
# Under the address sanitizer's fake stacks and the thread sanitizer's shadow memory only the
# bytes count.
if [ -x /usr/bin/time ] && ! under_fake_stacks && ! under_thread_sanitizer; then
    awk 'BEGIN { for (i = 0; i < 40000; ++i) print "<a b=c>" }' >small_tags.html
    small=$(peak_kb small_tags.html)
    big=$(peak_kb big.html)
    [ "$big" -le $((small + 2048)) ] || fail "peak of $big KB on a 100 MB tag, $small KB on a small one"
else
    run big.html
fi
[ "$(wc -c <out)" -eq $((9 + 100000000 + 1 + 8)) ] || fail "the 100 MB value is not whole: $(wc -c <out) bytes"
tail -n 1 out >last
expect_file last <<'TEXT'
1	a	b	c
TEXT
