# SPDX-License-Identifier: MIT
# A command line without an input name, or with a name too many, prints the usage text on
# standard error, ends with status 1 and touches no file.
cat >usage.txt <<'TEXT'
Quarvel v1.42 -- lexical analysis of XML/HTML files.

Usage:
  Quarvel [options] inpfile [outpfile]

If inpfile is "-" then input is from stdin.
If outpfile is "-" or omitted then output goes to stdout.
If either file is "-" then the other may contain blanks, even if not quoted.
Legal options are:
   -v  verbose mode (more human-readable)
   -n  prefix each output line with the input file's line number
   -d  enable debug prints (or -d=63 for verbose debug prints)
Terse output format adds a 5-character prefix ("abcd:") to each line:
   a  is 1 for <token>, 2 for text, or 3 for <!--comment-->
   b  is 1 if truncated (continued in next), otherwise 0
   c  is 1 if continued from previous (i.e, previous was truncated), otherwise 0
   d  is 1 if a linefeed/newline character should be appended, otherwise 0
Examples:
   Quarvel inpfile outpfile
   Quarvel inpfile - >outpfile
   Quarvel inpfile | more
   type index.html | Quarvel - outpfile
TEXT
[ "$(wc -c <usage.txt)" -eq 947 ] || fail "the usage text should be 947 bytes"
[ "$(wc -l <usage.txt)" -eq 22 ] || fail "the usage text should be 22 lines"

printf '<p>' >a
printf 'keep' >c
usage_error() {
    run "$@"
    expect_status 1
    expect_bytes "usage for [$*]" err usage.txt
    expect_no_out
}
usage_error
usage_error -v -n -d
usage_error -d=63
usage_error a b c
usage_error a - b
usage_error a -v -n
usage_error ""
usage_error "" b
usage_error "" -
[ "$(cat c)" = keep ] || fail "a usage error touched a file"
[ ! -e b ] || fail "a usage error created a file"
