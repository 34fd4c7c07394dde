# SPDX-License-Identifier: MIT
# The README's recipes for many files, run as written: a whole tree listed in parallel with
# find and xargs, and with GNU parallel, each listing beside its page; and quarvel - - as a
# streaming mapper, whose listing of pages read one after another is their listings one
# after another.

# The recipes call quarvel by name, as a user has it on the PATH.
mkdir bin
printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${QUARVEL_EMULATOR:-}" "$QUARVEL" >bin/quarvel
chmod +x bin/quarvel
PATH=$PWD/bin:$PATH

# A small tree: the sample page in nested folders and under awkward names, and a page built
# here whose listing is worked out by hand.
make_tree() {
    rm -rf site
    mkdir -p "site/a/b" "site/with blank" "site/-dash"
    for page in site/index.html site/a/one.html site/a/b/two.html "site/with blank/three four.html" \
                site/-dash/-five.html; do
        cp "$DATA/hello.html" "$page"
    done
    printf '<p class="x">\r\nsix\n<!-- end -->' >site/a/six.html
    printf 'not a page' >site/notes.txt
}
hello_pages=(site/index.html site/a/one.html site/a/b/two.html "site/with blank/three four.html"
             site/-dash/-five.html)
cat >six.want <<'TEXT'
1000:<p class="x">
2001:
2001:six
3000:<!-- end -->
TEXT

check_tree() {
    local how=$1 page
    for page in "${hello_pages[@]}"; do
        expect_bytes "$how: listing of $page" "$page.lst" "$DATA/hello.terse"
    done
    expect_bytes "$how: listing of site/a/six.html" site/a/six.html.lst six.want
    [ "$(find site -type f -name '*.lst' | wc -l)" -eq 6 ] || fail "$how: not six listings"
    [ ! -e site/notes.txt.lst ] || fail "$how: a file that is not a page was listed"
}

make_tree
set +e
find site -type f -name '*.html' -print0 | xargs -0 -P "$(nproc)" -I{} sh -c 'quarvel "$1" "$1.lst"' _ {}
status=$?
set -e
expect_status 0
check_tree "find | xargs -P"

if command -v parallel >/dev/null; then
    make_tree
    set +e
    find site -type f -name '*.html' -print0 | parallel -0 quarvel {} {}.lst
    status=$?
    set -e
    expect_status 0
    check_tree "find | parallel"
else
    echo "skipped the GNU parallel recipe: parallel is not installed"
fi

# A folder named like a page is no page: -type f leaves it out.
make_tree
mkdir site/folder.html
set +e
find site -type f -name '*.html' -print0 | xargs -0 -P "$(nproc)" -I{} sh -c 'quarvel "$1" "$1.lst"' _ {} 2>err
status=$?
set -e
expect_status 0
expect_no_err
check_tree "find -type f | xargs -P, beside a folder named folder.html"

# A failed listing shows in the exit status of the whole run: xargs gives 123. Here the
# listing of one page cannot be created, since a folder has its name.
make_failing_tree() {
    make_tree
    cp "$DATA/hello.html" site/bad.html
    mkdir site/bad.html.lst
}
make_failing_tree
set +e
find site -type f -name '*.html' -print0 | xargs -0 -P "$(nproc)" -I{} sh -c 'quarvel "$1" "$1.lst"' _ {} 2>err
status=$?
set -e
expect_status 123
expect_err_because "ERROR: could not create 'site/bad.html.lst'" "Is a directory"
check_tree "find | xargs -P, with a failure"
if command -v parallel >/dev/null; then
    make_failing_tree
    set +e
    find site -type f -name '*.html' -print0 | parallel -0 quarvel {} {}.lst 2>err
    status=$?
    set -e
    expect_status 1  # the number of failed runs
    check_tree "find | parallel, with a failure"
fi

# One listing of many pages, in the order of their names, on standard output.
make_tree
find site -type f -name '*.html' -print0 | sort -z | xargs -0 -n1 quarvel >all.lst
: >want
while IFS= read -r -d '' page; do
    if [ "$page" = site/a/six.html ]; then cat six.want; else cat "$DATA/hello.terse"; fi >>want
done < <(find site -type f -name '*.html' -print0 | sort -z)
expect_bytes "all pages into one listing" all.lst want

# The streaming mapper: pages that end with a line end, read one after another, list as
# their listings one after another.
cat "$DATA/hello.html" site/a/one.html | quarvel - - >out
cat "$DATA/hello.terse" "$DATA/hello.terse" >want
expect_bytes "quarvel - - over two pages" out want
