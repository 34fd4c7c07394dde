# SPDX-License-Identifier: MIT
# A missing input, an output that cannot be created, and inputs that are not files: one
# clear message each, with the system's reason after it, status 2, and no file touched that
# should not be.
printf 'keep me' >old.txt
printf '<p>' >in.html

run missing.html old.txt
expect_status 2
expect_err_because "ERROR: could not open 'missing.html'" "No such file or directory"
expect_no_out
expect_file old.txt < <(printf 'keep me')

# A directory as input opens on this system but cannot be read: refused before the output.
mkdir folder
run -d folder old.txt
expect_status 2
expect_err_because "ERROR: could not open 'folder'" "Is a directory"
expect_file old.txt < <(printf 'keep me')

# An empty output name, a directory, a folder that does not exist: the create error, and
# the input is closed again (its close trace shows descriptor 3).
while IFS='|' read -r name reason; do
    run -d in.html "$name"
    expect_status 2
    expect_err_because "ERROR: could not create '$name'" "$reason"
    expect_out <<'TEXT'
fopen("in.html","r") h=3
my_fclose(ADDR) h=3
TEXT
done <<'CASES'
|No such file or directory
folder|Is a directory
no/such/dir/out.txt|No such file or directory
CASES
[ -d folder ] || fail "the folder named as output is gone"

# A file and a folder that this user may not read or write into. Root may do both, so as
# root the runs are made as the user nobody, when the system lets root become it and nobody
# can reach the program; otherwise they are skipped, saying so.
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
permission_checks=no permission_runner=$QUARVEL_EMULATOR
if skip_on_windows "permission bits (Windows has no read bit to take away)"; then
    :
elif [ "$(id -u)" -ne 0 ]; then
    permission_checks=yes
elif command -v setpriv >/dev/null && chmod 755 . && "${as_nobody[@]}" test -x "$QUARVEL" 2>/dev/null; then
    permission_checks=yes permission_runner="${as_nobody[*]} ${QUARVEL_EMULATOR}"
else
    echo "skipped as root: the permission checks (no way to run the program as another user)"
fi
if [ $permission_checks = yes ]; then
    printf '<p>' >secret.html
    chmod 000 secret.html
    mkdir locked
    chmod 555 locked
    chmod 644 in.html
    saved_emulator=$QUARVEL_EMULATOR
    QUARVEL_EMULATOR=$permission_runner
    run secret.html out.txt
    expect_status 2
    expect_err_because "ERROR: could not open 'secret.html'" "Permission denied"
    [ ! -e out.txt ] || fail "an output was created though the input could not be opened"
    run in.html locked/out.txt
    expect_status 2
    expect_err_because "ERROR: could not create 'locked/out.txt'" "Permission denied"
    QUARVEL_EMULATOR=$saved_emulator
    chmod 700 secret.html locked
fi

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
