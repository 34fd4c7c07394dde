# SPDX-License-Identifier: MIT
# The program's streams are text streams. On Windows that means: each line feed is written as
# CR LF (records, messages and traces alike), CR LF arrives as LF, and a byte 0x1A ends the
# input of a file or pipe. Elsewhere nothing is translated. The checks read the raw bytes.

# expect_raw WHAT ACTUAL_FILE: the expected bytes, as a printf format and its arguments, follow.
expect_raw() {
    local what=$1 actual=$2
    shift 2
    printf "$@" >want.raw
    if ! cmp -s -- "$actual" want.raw; then
        fail "$what differs (expected, then actual):"
        diff <(od -An -c -- want.raw) <(od -An -c -- "$actual") | head -20 >&2
    fi
}

# The word size of a Windows executable, from the machine field of its PE header.
pe_bits() {
    local pe_offset machine
    pe_offset=$(od -An -tu4 -j60 -N4 -- "$1" | tr -d ' ')
    machine=$(od -An -tx2 -j$((pe_offset + 4)) -N2 -- "$1" | tr -d ' ')
    if [ "$machine" = 8664 ]; then echo 64; else echo 32; fi
}

if on_windows; then eol='\r\n'; else eol='\n'; fi

# Line ends written: records on standard output and in a file, a message on standard error,
# and the debug traces.
printf '<p>\n' >in.html
run in.html
expect_raw "records on standard output" out "1000:<p>$eol""2001:$eol"
run in.html out.txt
expect_raw "records in a file" out.txt "1000:<p>$eol""2001:$eol"
run missing.html
expect_raw "a message on standard error" err "ERROR: could not open 'missing.html': No such file or directory$eol"
run -d in.html out.txt
expect_raw "debug traces" out \
    "fopen(\"in.html\",\"r\") h=3$eol""fopen(\"out.txt\",\"w\") h=4$eol""my_fclose(ADDR) h=3$eol""my_fclose(ADDR) h=4$eol"

# The close trace shows the stream's address in upper-case hexadecimal, zero-filled to eight
# digits: exactly eight for a 32-bit Windows build, as many as the pointer needs elsewhere.
launch -d in.html out.txt >trace 2>/dev/null
digits='{8,16}'
if on_windows && [ "$(pe_bits "$QUARVEL")" = 32 ]; then digits='{8}'; fi
[ "$(grep -cE "^my_fclose\([0-9A-F]$digits\) h=[34]"$'\r'"?$" trace)" -eq 2 ] ||
    fail "close trace address not $digits upper-case hex digits: $(tr -d '\r' <trace | tail -2 | tr '\n' ' ')"

# CR CR LF: on Windows the stream turns its CR LF into LF, and the reader sees CR LF, one
# line end; elsewhere the reader sees a lone CR and then CR LF, two line ends.
printf 'a\r\r\nb' >crcrlf.txt
run crcrlf.txt
if on_windows; then
    expect_out <<'TEXT'
2001:a
2000:b
TEXT
else
    expect_out <<'TEXT'
2001:a
2001:
2000:b
TEXT
fi

# A byte 0x1A: the end of a file or pipe on Windows, also past the first 128-byte block; an
# ordinary byte elsewhere. Read as a named file, through standard input from the file, and
# from a pipe.
{ head -c 200 /dev/zero | tr '\0' x; printf '\x1a<q>tail'; } >sub.txt
xs=$(head -c 200 /dev/zero | tr '\0' x)
if on_windows; then want="2000:$xs\n"; else want="2000:$xs\x1a\n1000:<q>\n2000:tail\n"; fi
run sub.txt
expect_out_printf "$want"
STDIN=sub.txt run - -
expect_out_printf "$want"
set +e
cat sub.txt | launch - - >out 2>err
status=$?
set -e
expect_status 0
expect_out_printf "$want"
expect_no_err
