# SPDX-License-Identifier: MIT
# File names as the system allows them: blanks, quotes, a leading dash, bytes that are not
# ASCII, and lengths at and past the system's limits. Expected: a name is used byte for byte
# (in the traces and the messages too), a name taken as one word is never cut, and a name
# the system refuses gets the usual message and status 2.
printf '<p>' >in.html

if ! skip_on_windows "names of bytes that are not ASCII (Windows names are UTF-16; 0xFF has no ANSI name)"; then
# Blanks, both quotes and non-ASCII bytes (UTF-8 and a lone 0xFF) in one word, as input and
# as output.
odd=$'caf\xc3\xa9 \xff "it\'s".html'
printf '<q>' >"$odd"
run -d "$odd" "$odd.txt"
expect_status 0
expect_out_printf 'fopen("%s","r") h=3\nfopen("%s","w") h=4\nmy_fclose(ADDR) h=3\nmy_fclose(ADDR) h=4\n' \
    "$odd" "$odd.txt"
expect_file "$odd.txt" <<'TEXT'
1000:<q>
TEXT
run "$odd.missing"
expect_status 2
expect_err_because "ERROR: could not open '$odd.missing'" "No such file or directory"
# The same bytes as several words after "-": joined with single blanks.
STDIN=in.html run - $'caf\xc3\xa9' '"it'"'"'s"' x.txt
expect_status 0
expect_file $'caf\xc3\xa9 "it\'s" x.txt' <<'TEXT'
1000:<p>
TEXT
fi

# A leading dash: an output name after the first name, an output name after "-", and an
# input name as the first word when it is not one of the options.
run in.html -dash.txt
expect_status 0
expect_file -dash.txt <<'TEXT'
1000:<p>
TEXT
STDIN=in.html run - -dash-name
expect_status 0
expect_file -dash-name <<'TEXT'
1000:<p>
TEXT
printf '<r>' >-in.html
for name in ./-in.html -in.html; do
    run "$name"
    expect_status 0
    expect_out <<'TEXT'
1000:<r>
TEXT
done

# One name may hold 255 bytes; 256 are refused by the system: input and output alike.
n255=$(printf 'n%.0s' $(seq 255))
printf '<s>' >"$n255"
run "$n255" "${n255:1}o"
expect_status 0
expect_file "${n255:1}o" <<'TEXT'
1000:<s>
TEXT
run "${n255}x"
expect_status 2
expect_err_because "ERROR: could not open '${n255}x'" "File name too long"
run in.html "${n255}y"
expect_status 2
expect_err_because "ERROR: could not create '${n255}y'" "File name too long"

# A 300-character output path through nested folders, taken whole as the second word.
long=$(printf 'abcdefgh/%.0s' $(seq 33))out
mkdir -p "$(dirname "$long")"
[ ${#long} -eq 300 ] || fail "the long name is ${#long} characters"
run in.html "$long"
expect_status 0
expect_file "$long" <<'TEXT'
1000:<p>
TEXT
# Names past the path limit of the system: refused, the message holds the whole name.
huge=$(printf 'x%.0s' $(seq 5000))
run "$huge"
expect_status 2
expect_err_because "ERROR: could not open '$huge'" "File name too long"
run in.html "$huge"
expect_status 2
expect_err_because "ERROR: could not create '$huge'" "File name too long"
