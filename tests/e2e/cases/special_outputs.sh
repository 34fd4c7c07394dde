# SPDX-License-Identifier: MIT
# Only an old regular file or an ordinary link is deleted before the output is created; a
# FIFO, a device, a link to this process's own streams and a directory are left in place.
printf '<p>' >in.html

# A FIFO: opened as it is, so a reader at the other end gets the listing.
mkfifo pipe
cat pipe >from_pipe &
reader=$!
run in.html pipe
wait "$reader"
expect_status 0
[ -p pipe ] || fail "the FIFO was deleted"
expect_file from_pipe <<'TEXT'
1000:<p>
TEXT

# A link to /proc/self/fd/1 is this process's standard output.
if ! skip_on_windows "an output that is a link to /proc/self/fd/1 (there is no /proc)"; then
    ln -s /proc/self/fd/1 to_stdout
    run in.html to_stdout
    expect_status 0
    [ -L to_stdout ] || fail "the link to standard output was deleted"
    expect_out <<'TEXT'
1000:<p>
TEXT
fi

# An ordinary link is replaced by the listing; what it pointed to stays as it was.
if ! skip_on_windows "an output that is a symbolic link (wine follows ln -s links as the files they name)"; then
    printf 'target' >target.txt
    ln -s target.txt link.txt
    run in.html link.txt
    [ -L link.txt ] && fail "the link was written through instead of replaced"
    expect_file target.txt < <(printf 'target')
    expect_file link.txt <<'TEXT'
1000:<p>
TEXT
fi

# A device node with the numbers of the null device, made here (needs root).
if [ "$(id -u)" -eq 0 ] && mknod nulldev c 1 3 2>/dev/null; then
    run in.html nulldev
    expect_status 0
    [ -c nulldev ] || fail "the device node was deleted"
else
    echo "skipped the device node check: needs root"
fi
