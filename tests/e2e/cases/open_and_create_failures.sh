# SPDX-License-Identifier: MIT
# A missing input, an output that cannot be created, and inputs that are not files: one
# clear message each, status 2, and no file touched that should not be.
printf 'keep me' >old.txt
printf '<p>' >in.html

run missing.html old.txt
expect_status 2
expect_err <<'TEXT'
ERROR: could not open 'missing.html'
TEXT
expect_no_out
expect_file old.txt < <(printf 'keep me')

# A directory as input opens on this system but cannot be read: refused before the output.
mkdir folder
run -d folder old.txt
expect_status 2
expect_err <<'TEXT'
ERROR: could not open 'folder'
TEXT
expect_file old.txt < <(printf 'keep me')

# An empty output name, a directory, a folder that does not exist: the create error, and
# the input is closed again (its close trace shows descriptor 3).
for name in "" folder no/such/dir/out.txt; do
    run -d in.html "$name"
    expect_status 2
    expect_err_printf "ERROR: could not create '%s'\n" "$name"
    expect_out <<'TEXT'
fopen("in.html","r") h=3
my_fclose(ADDR) h=3
TEXT
done
[ -d folder ] || fail "the folder named as output is gone"

# Standard input as input with an output that cannot be created: standard input is closed.
STDIN=in.html run -d - no/such/dir/out.txt
expect_status 2
expect_out <<'TEXT'
my_fclose(ADDR) h=0
TEXT

# Standard input that cannot be read (a directory): the read error, and status 2 although
# the reader took the failed read for the end of input.
STDIN=folder run - listing.txt
expect_status 2
expect_err <<'TEXT'
ERROR: could not read '-'
TEXT
