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
# A joined name is cut after 263 characters; a name taken whole is not. The names are paths
# through nested folders, since one file name may hold only 255 bytes.
long=$(printf 'abcdefgh/%.0s' $(seq 33))xyz
mkdir -p "$(dirname "$long")"
STDIN=in.html run - "$long"
expect_status 0
expect_file "${long:0:263}" <<'TEXT'
1000:<p>
TEXT
[ -e "$long" ] && fail "the joined output name was not cut"
printf '<q>' >"$long"
run "$long" out2.txt
expect_status 0
expect_file out2.txt <<'TEXT'
1000:<q>
TEXT
run "${long}z"
expect_err_printf "ERROR: could not open '%s'\n" "${long}z"
