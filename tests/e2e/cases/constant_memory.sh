# SPDX-License-Identifier: MIT
# A long listing through pipes runs in constant memory: 80 MB of input needs no more memory
# than 8 MB does (peak resident size within 1 MB of each other), and every record arrives.
# Each 23-byte line '<p class="x">hello</p>' gives four records of 46 bytes in all; the cut
# line at the end gives what its bytes hold. (By hand, a 2 GB input was listed with the same
# peak as these.)
# Under qemu-user it takes some 20 s, and qemu's peak, which holds the program's memory,
# stays as flat as the program's own; valgrind and wine are too slow for it.
case ${QUARVEL_EMULATOR:-} in
    '' | *qemu-*) ;;
    *)
        echo "skipped: too slow under ${QUARVEL_EMULATOR%% *}"
        return 0
        ;;
esac
listing_bytes() {  # SIZE: the bytes of the listing of SIZE bytes of the page
    set +e
    yes '<p class="x">hello</p>' | head -c "$1" | launch - 2>err | wc -c
    set -e
}
# 8 MiB: 364722 lines and "<p" (record "1000:<p", 8 bytes).
[ "$(listing_bytes 8M)" -eq $((364722 * 46 + 8)) ] || fail "the 8 MiB listing is incomplete"
expect_no_err
# 80 MiB: 3647220 lines and '<p class="x">hello</' (19 + 11 + 8 bytes of records).
[ "$(listing_bytes 80M)" -eq $((3647220 * 46 + 38)) ] || fail "the 80 MiB listing is incomplete"
expect_no_err

# The plain builds compare; a sanitizer build checks the listing above.
if under_fake_stacks; then
    echo "skipped the memory comparison: under the address sanitizer's fake stacks"
    return 0
fi
if [ ! -x /usr/bin/time ]; then
    echo "skipped the memory comparison: no /usr/bin/time (Debian package time)"
    return 0
fi
peak_kb() {  # SIZE: the peak resident size in KiB of a listing of SIZE bytes
    set +e
    yes '<p class="x">hello</p>' | head -c "$1" | QUARVEL_EMULATOR="/usr/bin/time -f %M -o rss ${QUARVEL_EMULATOR:-}" launch -n - >/dev/null
    set -e
    tail -n 1 rss
}
small=$(peak_kb 8M)
large=$(peak_kb 80M)
echo "peak resident size: $small KiB for 8 MiB, $large KiB for 80 MiB"
[ "$large" -le $((small + 1024)) ] || fail "memory grows with the input: $small KiB, then $large KiB"
