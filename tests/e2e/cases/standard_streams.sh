# SPDX-License-Identifier: MIT
# Standard input, output or error closed at start, or open but unusable. Expected: a named
# file never takes a standard descriptor (the traces show h=3 for the first named file, 4
# for the second), so no record or message lands in the wrong place; a listing that needs
# a closed or unusable standard stream fails with one "ERROR: " message (when standard error
# is open) and status 2.
if ! skip_on_windows "the guard of closed standard descriptors is POSIX only"; then
printf '<p>x</p>\n' >a.html
cat >a.want <<'TEXT'
1000:<p>
2000:x
1000:</p>
2001:
TEXT
traces_a_b() {
    expect_out <<'TEXT'
fopen("a.html","r") h=3
fopen("b.html","w") h=4
my_fclose(ADDR) h=3
my_fclose(ADDR) h=4
TEXT
}

# Standard input closed: "-" as the input cannot be opened, nothing is created; named
# files still get 3 and 4.
launched -d - b.html <&- >out 2>err
mask_addresses out
expect_status 2
expect_no_out
expect_err <<'TEXT'
ERROR: could not open '-': Bad file descriptor
TEXT
[ -e b.html ] && fail "b.html was created though the input could not be opened"
launched - <&- >out 2>err
expect_status 2
expect_no_out
expect_err <<'TEXT'
ERROR: could not open '-': Bad file descriptor
TEXT
launched -d a.html b.html <&- >out 2>err
mask_addresses out
expect_status 0
expect_no_err
traces_a_b
expect_bytes "b.html with stdin closed" b.html a.want
rm -f b.html

# Standard error closed: the listing works; a message goes nowhere instead of into the
# output file that would otherwise have taken descriptor 2.
launched -d a.html b.html 2>&- >out
mask_addresses out
expect_status 0
traces_a_b
expect_bytes "b.html with stderr closed" b.html a.want
printf 'a\0b\n' >zero.bin
launched zero.bin z.txt 2>&- >out
expect_status 0
expect_no_out
expect_file z.txt <<'TEXT'
2001:a b
TEXT
launched missing.html m.txt 2>&- >out
expect_status 2
expect_no_out
[ -e m.txt ] && fail "m.txt was created though the input is missing"
launched a.html 2>&- >out
expect_status 0
expect_bytes "stdout with stderr closed" out a.want

# All three closed: the named files work as ever.
rm -f b.html
launched -d a.html b.html <&- >&- 2>&-
expect_status 0
expect_bytes "b.html with all standard streams closed" b.html a.want

# Open but unusable: a directory or a write-only descriptor as standard input cannot be
# read, a read-only descriptor as standard output cannot be written.
mkdir folder
launched - <folder >out 2>err
expect_status 2
expect_no_out
expect_err <<'TEXT'
ERROR: could not read '-'
TEXT
launched - b2.html 0>wo.txt >out 2>err
expect_status 2
expect_err <<'TEXT'
ERROR: could not read '-'
TEXT
expect_file b2.html </dev/null
printf 'read only' >ro.txt
launched a.html 1<ro.txt 2>err
expect_status 2
expect_err <<'TEXT'
ERROR: could not write '-'
TEXT
expect_file ro.txt < <(printf 'read only')
fi
