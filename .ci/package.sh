#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI, packaging stage: the README's install and package commands on this clone, the man pages
# linted, every Debian package checked with lintian, inspected and unpacked, the unpacked
# program run on the sample and through the many-files recipes, and the source tarball
# unpacked, built and tested. Installs what a fresh machine lacks.
. "$(dirname "$0")/lib.sh"
need_packages cmake make g++ libgtest-dev dpkg-dev file lintian mandoc groff-base man-db parallel python3-dev

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
version=1.42
arch=$(dpkg --print-architecture)

echo "== man page: lint (configured again, now that the linters are there)"
# The prefix /usr, as the README's package command has it: GNUInstallDirs then puts the
# libraries in the multiarch folder, where Debian wants them.
cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr >/dev/null && cmake --build build -j
[ "$(ctest --test-dir build -N -R '^man\.' | grep -c 'Test *#')" -ge 2 ] || fail "no man page lint tests"
ctest --test-dir build --output-on-failure -R '^man\.|^e2e\.(man_page|many_files)$'

echo "== install into a prefix"
# The program's own files, exactly; the whole install is compared with the packages below.
cmake --install build --component program --prefix "$work/program" >/dev/null
(cd "$work/program" && find . -type f | sort) >"$work/installed"
{
    printf '%s\n' ./bin/quarvel ./bin/quarvel-attrs ./bin/quarvel-join ./bin/quarvel-text \
        ./share/doc/quarvel/README.md ./share/doc/quarvel/attributes.md ./share/doc/quarvel/text.md \
        ./share/doc/quarvel/changelog.gz ./share/doc/quarvel/copyright \
        ./share/man/man1/quarvel-attrs.1 ./share/man/man1/quarvel-join.1 ./share/man/man1/quarvel-text.1 \
        ./share/man/man1/quarvel.1
    # The documents the README links to, in doc/ beside it (attributes.md and text.md also
    # beside it, as quarvel-attrs(1) and quarvel-text(1) name them there).
    for document in doc/*.md; do echo "./share/doc/quarvel/$document"; done
} | sort >"$work/expected"
diff "$work/expected" "$work/installed" || fail "installed files differ"
cmake --install build --prefix "$work/prefix" >/dev/null
"$work/prefix/bin/quarvel" samples/hello.html | cmp - tests/data/hello.terse ||
    fail "the installed program lists samples/hello.html wrongly"
cmp "$work/prefix/share/doc/quarvel/README.md" README.md || fail "the installed README is not README.md"
# The installed README's links to the documents hold: each one is installed beside it. A
# document that the tree does not hold yet is named, not failed on.
for link in $(grep -o '](doc/[^)#]*' README.md | cut -c3- | sort -u); do
    if [ ! -f "$link" ]; then
        echo "note: the README links to $link, which this tree does not hold"
    elif [ ! -f "$work/prefix/share/doc/quarvel/$link" ]; then
        fail "the installed README links to $link, which is not installed"
    fi
done
zcat "$work/prefix/share/doc/quarvel/changelog.gz" | cmp - packaging/debian/changelog ||
    fail "changelog.gz is not the changelog"
[ "$(stat -c %a "$work/prefix/bin/quarvel")" = 755 ] && [ "$(stat -c %a "$work/prefix/share/man/man1/quarvel.1")" = 644 ] ||
    fail "installed with the wrong permissions"

echo "== Debian packages: cmake --build build --target package, then cpack -G DEB"
deb=build/quarvel_${version}_${arch}.deb
rm -f build/*.deb build/*.deb.sha256
cmake --build build --target package >/dev/null
[ -f "$deb" ] || fail "the package target made no $deb"
rm -f build/*.deb build/*.deb.sha256
(cd build && cpack -G DEB >/dev/null)
[ -f "$deb" ] || fail "cpack -G DEB made no $deb"
debs=(build/*.deb)
echo "packages: ${debs[*]}"

field() { dpkg-deb -f "$1" "$2"; }
for pkg in "${debs[@]}"; do
    name=$(field "$pkg" Package)
    echo "-- $name"
    dpkg-deb -f "$pkg" Package Version Architecture Section Depends Suggests
    dpkg-deb -c "$pkg"
    [ "$(field "$pkg" Version)" = "$version" ] || fail "$name: Version $(field "$pkg" Version)"
    [ -n "$(field "$pkg" Maintainer)" ] || fail "$name: no Maintainer"
    [ "$(field "$pkg" Description | wc -l)" -ge 3 ] || fail "$name: no long description"
    (cd build && sha256sum -c "$(basename "$pkg").sha256" >/dev/null) || fail "$name: checksum file"
    # Errors fail the stage; the warnings that are left are each justified in
    # cmake/packaging.cmake, and a new one fails too until it is.
    lintian --fail-on error --display-info --pedantic "$pkg" >"$work/lintian" 2>&1 || { cat "$work/lintian"; fail "$name: lintian errors"; }
    cat "$work/lintian"
    unexpected=$(grep '^W: ' "$work/lintian" | grep -vE ': maintscript-calls-ldconfig \[post(inst|rm)\]$' || true)
    [ -z "$unexpected" ] || fail "$name: lintian warnings not justified in cmake/packaging.cmake: $unexpected"
    dpkg-deb -x "$pkg" "$work/root"
    dpkg-deb -x "$pkg" "$work/$name"
    [ -f "$work/$name/usr/share/doc/$name/copyright" ] || fail "$name: no copyright file"
    zcat "$work/$name/usr/share/doc/$name/changelog.gz" | cmp - packaging/debian/changelog || fail "$name: changelog"
    ! find "$work/$name/usr/share/man" -type f ! -name '*.gz' 2>/dev/null | grep . || fail "$name: man page not gzipped"
    case $name in
    quarvel)
        [ "$(field "$pkg" Architecture)" = "$arch" ] || fail "Architecture: $(field "$pkg" Architecture)"
        field "$pkg" Depends | grep -q 'libc6' || fail "Depends lacks libc6: $(field "$pkg" Depends)" ;;
    quarvel-cluster)
        [ "$(field "$pkg" Architecture)" = all ] || fail "$name: Architecture $(field "$pkg" Architecture)"
        [ "$(field "$pkg" Depends)" = "quarvel, python3" ] || fail "$name: Depends $(field "$pkg" Depends)" ;;
    libquarvel1)
        dpkg-deb --ctrl-tarfile "$pkg" | tar -xO ./shlibs | grep -q "^libquarvel 1 libquarvel1 " || fail "$name: no shlibs"
        dpkg-deb --ctrl-tarfile "$pkg" | tar -xO ./triggers | grep -qx 'activate-noawait ldconfig' ||
            fail "$name: no ldconfig trigger" ;;
    libquarvel-dev)
        [ "$(field "$pkg" Depends)" = "libquarvel1 (= $version)" ] || fail "$name: Depends $(field "$pkg" Depends)" ;;
    python3-quarvel)
        field "$pkg" Depends | grep -q "libquarvel1 (= $version), python3 (>= 3\.[0-9]*~), python3 (<< 3\.[0-9]*)" ||
            fail "$name: Depends $(field "$pkg" Depends)"
        dpkg-deb -c "$pkg" | grep -q ' \./usr/lib/python3/dist-packages/quarvel/_quarvel\.cpython-.*\.so$' ||
            fail "$name: no extension module in Debian's folder" ;;
    *) fail "a package that cmake/packaging.cmake does not describe: $name" ;;
    esac
done
# The dependencies can be met on this system (a dry run: nothing is installed).
apt-get install -s -qq "./$deb" >/dev/null || fail "apt cannot satisfy the package's dependencies"

echo "== the unpacked packages"
# Together they hold what an install holds, under /usr, the Debian files of each package
# and the gzipped man pages aside.
(cd "$work/prefix" && find . ! -type d | sed 's|^\./share/man/\(.*\)|./share/man/\1.gz|' | sort) |
    sed 's|^\./|./usr/|' >"$work/expected-all"
(cd "$work/root" && find . ! -type d | sort) | grep -vE '^\./usr/share/doc/(quarvel-cluster|libquarvel1|libquarvel-dev|python3-quarvel)/' \
    >"$work/packaged" || true
diff "$work/expected-all" "$work/packaged" || fail "the packages do not hold what an install holds"
"$work/root/usr/bin/quarvel" samples/hello.html | cmp - tests/data/hello.terse ||
    fail "the packaged program lists samples/hello.html wrongly"
zcat "$work/root/usr/share/man/man1/quarvel.1.gz" | cmp - man/quarvel.1 || fail "the packaged man page differs"
# Read as a user reads it: man renders the gzipped page.
MANWIDTH=80 man -l "$work/root/usr/share/man/man1/quarvel.1.gz" >"$work/man.txt" 2>&1
grep -q '^SEE ALSO' "$work/man.txt" && ! grep -qi 'warning' "$work/man.txt" ||
    { cat "$work/man.txt"; fail "the packaged man page does not render"; }
QUARVEL_SOURCE_DIR=$PWD bash tests/e2e/run_case.sh tests/e2e/cases/many_files.sh \
    "$work/root/usr/bin/quarvel" "$PWD/tests/data"
QUARVEL_SOURCE_DIR=$PWD bash tests/e2e/run_case.sh tests/e2e/cases/golden_listings.sh \
    "$work/root/usr/bin/quarvel" "$PWD/tests/data"

echo "== python3-quarvel: installed with the library package, imported by Debian's python3"
# Removed again at the end, whatever happens, so that the machine is left as it was.
py_debs=("build/libquarvel1_${version}_${arch}.deb" "build/python3-quarvel_${version}_${arch}.deb")
for installed in python3-quarvel libquarvel1; do
    ! dpkg-query -W -f='${Status}' "$installed" 2>/dev/null | grep -q 'ok installed' ||
        fail "$installed is installed on this machine already: this check would remove it"
done
trap 'apt-get purge -y -qq python3-quarvel libquarvel1 >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
apt-get install -y -qq "./${py_debs[0]}" "./${py_debs[1]}" >/dev/null || fail "python3-quarvel does not install"
here=$PWD
(cd / && /usr/bin/python3 -c 'import quarvel, sys
assert quarvel.__file__.startswith("/usr/lib/python3/dist-packages/"), quarvel.__file__
assert quarvel.listing(open(sys.argv[1], "rb")) == open(sys.argv[2], "rb").read()
print("imported", quarvel.__file__, quarvel.__version__)' "$here/samples/hello.html" "$here/tests/data/hello.terse") ||
    fail "the installed python3-quarvel does not import or list"
apt-get purge -y -qq python3-quarvel libquarvel1 >/dev/null

echo "== source tarball: unpacked, built and tested"
tarball=build/quarvel-$version.tar.gz
rm -f "$tarball" "$tarball.sha256"
cmake --build build --target package_source >/dev/null
[ -f "$tarball" ] && [ -f "$tarball.sha256" ] || fail "package_source made no $tarball with its checksum"
(cd build && sha256sum -c "quarvel-$version.tar.gz.sha256") || fail "the tarball's checksum"
# It holds what the repository holds, no more and no less, under quarvel-1.42/.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1 && git diff --quiet HEAD &&
   [ -z "$(git ls-files --others --exclude-standard)" ]; then
    tar -tzf "$tarball" | grep -v '/$' | sort >"$work/tar-files"
    git ls-files | sed "s|^|quarvel-$version/|" | sort | diff - "$work/tar-files" ||
        fail "the tarball's files are not the repository's"
else
    echo "(files not compared with git: not a clean checkout)"
fi
tar -xzf "$tarball" -C "$work"
src=$work/quarvel-$version
cmake -S "$src" -B "$src/build" -DQUARVEL_WERROR=ON >/dev/null
cmake --build "$src/build" -j >/dev/null
ctest --test-dir "$src/build" -j "$(nproc)" --output-on-failure | tail -3
