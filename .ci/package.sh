#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI, packaging stage: the README's install and package commands on this clone, the man page
# linted, the Debian package inspected and unpacked, and the unpacked program run on the
# sample and through the many-files recipes. Installs what a fresh machine lacks.
. "$(dirname "$0")/lib.sh"
need_packages dpkg-dev mandoc groff-base parallel

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== man page: lint (configured again, now that the linters are there)"
cmake -S . -B build >/dev/null && cmake --build build -j
[ "$(ctest --test-dir build -N -R '^man\.' | grep -c 'Test *#')" -ge 2 ] || fail "no man page lint tests"
ctest --test-dir build --output-on-failure -R '^man\.|^e2e\.(man_page|many_files)$'

echo "== install into a prefix"
cmake --install build --prefix "$work/prefix" >/dev/null
(cd "$work/prefix" && find . -type f | sort) >"$work/installed"
printf '%s\n' ./bin/quarvel ./bin/quarvel-join ./share/doc/quarvel/README.md \
    ./share/man/man1/quarvel-join.1 ./share/man/man1/quarvel.1 >"$work/expected"
diff "$work/expected" "$work/installed" || fail "installed files differ"
"$work/prefix/bin/quarvel" samples/hello.html | cmp - tests/data/hello.terse ||
    fail "the installed program lists samples/hello.html wrongly"

echo "== Debian package: cmake --build build --target package, then cpack -G DEB"
arch=$(dpkg --print-architecture)
deb=build/quarvel_1.42_${arch}.deb
rm -f build/*.deb
cmake --build build --target package >/dev/null
[ -f "$deb" ] || fail "the package target made no $deb"
rm -f "$deb"
(cd build && cpack -G DEB >/dev/null)
[ -f "$deb" ] || fail "cpack -G DEB made no $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quarvel ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.42 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Description | wc -l)" -ge 3 ] || fail "no long description"
field Depends | grep -q 'libc6' || fail "Depends lacks libc6: $(field Depends)"
dpkg-deb -f "$deb" Package Version Architecture Maintainer Depends
dpkg-deb -c "$deb"
# The dependencies can be met on this system (a dry run: nothing is installed).
apt-get install -s -qq "./$deb" >/dev/null || fail "apt cannot satisfy the package's dependencies"

echo "== the unpacked package"
dpkg-deb -x "$deb" "$work/root"
(cd "$work/root" && find . -type f | sort) >"$work/packaged"
sed 's|^\./|./usr/|' "$work/expected" | diff - "$work/packaged" || fail "packaged files differ"
"$work/root/usr/bin/quarvel" samples/hello.html | cmp - tests/data/hello.terse ||
    fail "the packaged program lists samples/hello.html wrongly"
cmp "$work/root/usr/share/man/man1/quarvel.1" man/quarvel.1 || fail "the packaged man page differs"
QUARVEL_SOURCE_DIR=$PWD bash tests/e2e/run_case.sh tests/e2e/cases/many_files.sh \
    "$work/root/usr/bin/quarvel" "$PWD/tests/data"
QUARVEL_SOURCE_DIR=$PWD bash tests/e2e/run_case.sh tests/e2e/cases/golden_listings.sh \
    "$work/root/usr/bin/quarvel" "$PWD/tests/data"
