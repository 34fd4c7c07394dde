# SPDX-License-Identifier: MIT
# The reader's cuts as a user sees them.
printf 'one\r\ntwo\rthree\n' >lines.txt
run -n lines.txt
expect_out <<'TEXT'
1/2001:one
2/2001:two
3/2001:three
TEXT

# A CR that ends one 128-byte block and its LF that starts the next make one line end.
{ head -c 127 /dev/zero | tr '\0' a; printf '\r\nb'; } >boundary.txt
run -n boundary.txt
{ printf '1/2001:'; head -c 127 /dev/zero | tr '\0' a; printf '\n2/2000:b\n'; } >want
expect_bytes "CR LF over a block boundary" out want

# A long line is cut at 4095 bytes and continues in the next record.
{ head -c 5000 /dev/zero | tr '\0' x; printf '\n'; } >long.txt
run long.txt
{ printf '2100:'; head -c 4095 /dev/zero | tr '\0' x; printf '\n2011:'; head -c 905 /dev/zero | tr '\0' x; printf '\n'; } >want
expect_bytes "cut at the length limit" out want

# The end of input inside a tag gives the tag as far as it goes.
printf '<a href=x' >open.html
run -v open.html
expect_out <<'TEXT'
/Tag: '<a href=x'
TEXT

# Zero bytes become blanks; the first is reported once, with its line.
printf 'a\0b\n<p\0>\n' >zeros.bin
run zeros.bin
expect_status 0
expect_out <<'TEXT'
2001:a b
1000:<p >
2001:
TEXT
expect_err <<'TEXT'
ERROR: zero-byte on or near line 1 of zeros.bin
TEXT

# Every byte value is listed as it is. On Windows the input is a text stream, which ends at
# a byte 0x1A.
printf 'a\xff\x1a\x01<b\x80>' >bytes.bin
run bytes.bin
if on_windows; then
    expect_out_printf '2000:a\xff\n'
else
    expect_out_printf '2000:a\xff\x1a\x01\n1000:<b\x80>\n'
fi

# The token trace of debug bit 0x20, between the records on standard output.
printf '<a>b<c>' >trace.html
run -d=32 trace.html
expect_out <<'TEXT'
fopen("trace.html","r") h=3
XML_gets: l=0 s=""
XML_gets: l=3 s="<a>"
1000:<a>
XML_gets: l=1 s="b"
2000:b
XML_gets: l=3 s="<c>"
1000:<c>
XML_gets: l=0 s=""
my_fclose(ADDR) h=3
my_fclose(ADDR) h=1
TEXT
run -d=31 trace.html -
expect_out <<'TEXT'
fopen("trace.html","r") h=3
1000:<a>
2000:b
1000:<c>
my_fclose(ADDR) h=3
my_fclose(ADDR) h=1
TEXT

# An empty input lists nothing, and a named output exists afterwards, empty.
: >empty.html
run empty.html empty.txt
expect_status 0
expect_no_out
expect_file empty.txt </dev/null
