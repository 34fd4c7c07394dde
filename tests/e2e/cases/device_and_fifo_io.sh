# SPDX-License-Identifier: MIT
# Inputs and outputs that are not regular files, made in the case's own folder (device
# nodes need root; the machine's /dev entries are never touched).
printf '<p>x</p>\n' >in.html
cat >in.want <<'TEXT'
1000:<p>
2000:x
1000:</p>
2001:
TEXT
yes '<p class="x">hello</p>' | head -c 1M >big.html

# An input FIFO fed by a writer in pieces, a CR LF split between two writes: listed as it
# comes, status 0. The FIFO is left in place.
mkfifo feed
{ printf '<a'; sleep 0.2; printf ' b>\r'; sleep 0.2; printf '\nc'; } >feed &
writer=$!
run -n feed
wait "$writer"
expect_status 0
expect_no_err
expect_out <<'TEXT'
1/1000:<a b>
1/2001:
2/2000:c
TEXT
[ -p feed ] || fail "the input FIFO is gone"

if [ "$(id -u)" -ne 0 ] || ! mknod full c 1 7 2>/dev/null || ! mknod empty c 1 3 2>/dev/null; then
    echo "skipped the device node checks: mknod needs root"
    return 0
fi

# A device that reads as empty (the numbers of the null device): an empty listing, status 0.
run empty
expect_status 0
expect_no_out
expect_no_err
run -d empty listing.txt
expect_status 0
expect_out <<'TEXT'
fopen("empty","r") h=3
fopen("listing.txt","w") h=4
my_fclose(ADDR) h=3
my_fclose(ADDR) h=4
TEXT
expect_file listing.txt </dev/null

# A full disk on a named output (the numbers of the full device): whether the few records
# fail when the output is closed or a long listing fails at its first write, there is one
# message naming the output, status 2, and the node stays what it was.
for input in in.html big.html; do
    run "$input" full
    expect_status 2
    expect_no_out
    expect_err <<'TEXT'
ERROR: could not write 'full'
TEXT
    [ -c full ] && [ "$(stat -c '%t:%T' full)" = "1:7" ] || fail "the device node was replaced"
done
# With traces: both files are opened and closed as usual around the failure.
run -d in.html full
expect_status 2
expect_out <<'TEXT'
fopen("in.html","r") h=3
fopen("full","w") h=4
my_fclose(ADDR) h=3
my_fclose(ADDR) h=4
TEXT
