# SPDX-License-Identifier: MIT
# Which names the words choose, seen through the debug traces (descriptor 3 is the first
# named file, 4 the second) and through the files that get created.
printf '<p>' >in.html
printf '<p>' >'my in file'
printf '<p>' >7

run -d in.html out.txt
expect_out <<'TEXT'
fopen("in.html","r") h=3
fopen("out.txt","w") h=4
my_fclose(ADDR) h=3
my_fclose(ADDR) h=4
TEXT
expect_file out.txt <<'TEXT'
1000:<p>
TEXT

# "-" as the first name: standard input, and the other words make the output name.
STDIN=in.html run -D - my out file
expect_out <<'TEXT'
fopen("my out file","w") h=3
my_fclose(ADDR) h=0
my_fclose(ADDR) h=3
TEXT
expect_file 'my out file' <<'TEXT'
1000:<p>
TEXT

# "-" as the last name: standard output, and the other words make the input name.
run -d my in file -
expect_out <<'TEXT'
fopen("my in file","r") h=3
1000:<p>
my_fclose(ADDR) h=3
my_fclose(ADDR) h=1
TEXT

# Options after the first name are names; only the first two characters of an option count.
run in.html -v
expect_no_out
expect_file -v <<'TEXT'
1000:<p>
TEXT
run -d 7 a
expect_out <<'TEXT'
fopen("7","r") h=3
fopen("a","w") h=4
my_fclose(ADDR) h=3
my_fclose(ADDR) h=4
TEXT
run -verbose -nv in.html
expect_out <<'TEXT'
1/Tag: '<p>'
TEXT
# -d=abc reads as 0: no tracing at all.
run -d=abc in.html
expect_out <<'TEXT'
1000:<p>
TEXT
# Three dashes: the first is the input, the other two make the output name "- -".
STDIN=in.html run - - -
expect_no_out
expect_file '- -' <<'TEXT'
1000:<p>
TEXT
# Two dashes join to "-", which is standard output like any other "-".
STDIN=in.html run - -
expect_out <<'TEXT'
1000:<p>
TEXT
# A joined name of up to 263 characters is used as it is; a longer one is refused whole
# before any file is opened, deleted or created, since a cut name could be another file. A
# name taken whole is never bounded. The names are paths through nested folders, since one
# file name may hold only 255 bytes: 29 folders of 9 characters make 261.
folders=$(printf 'abcdefgh/%.0s' $(seq 29))
mkdir -p "$folders"
name263=${folders}xy
STDIN=in.html run - "$name263"
expect_status 0
expect_no_err
expect_file "$name263" <<'TEXT'
1000:<p>
TEXT
printf '<p>' >"$name263"
run "$name263" -
expect_status 0
expect_out <<'TEXT'
1000:<p>
TEXT
name264=${folders}xyz
name300=$(printf 'abcdefgh/%.0s' $(seq 33))xyz
mkdir -p "$(dirname "$name300")"
for long in "$name264" "$name300"; do
    # The name cut after 263 characters is a file that must be left alone either way.
    cut=${long:0:263}
    printf 'old' >"$cut"
    STDIN=in.html run -d - "$long"
    expect_status 2
    expect_no_out
    expect_err_printf "ERROR: name longer than 263 characters: '%s'\n" "$long"
    expect_file "$cut" < <(printf 'old')
    [ -e "$long" ] && fail "a file was created under the refused output name ${#long}"
    printf '<q>' >"$long"
    run -d "$long" -
    expect_status 2
    expect_no_out
    expect_err_printf "ERROR: name longer than 263 characters: '%s'\n" "$long"
    expect_file "$cut" < <(printf 'old')
    expect_file "$long" < <(printf '<q>')
    # Taken whole, without "-", the same name is no joined name and is used.
    run "$long" out2.txt
    expect_status 0
    expect_file out2.txt <<'TEXT'
1000:<q>
TEXT
    rm -f -- "$cut"
done
# Words joined past 263 characters: the message gives the whole text with its blanks.
STDIN=in.html run - "$name264" part two
expect_status 2
expect_err_printf "ERROR: name longer than 263 characters: '%s'\n" "$name264 part two"
long=$name300
run "${long}z"
expect_err_because "ERROR: could not open '${long}z'" "No such file or directory"
