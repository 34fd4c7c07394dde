#!/usr/bin/env bash
# CI stage: the library as its users get it. Installs into a fresh prefix, checks what each
# install component holds and what the libraries export, builds examples/ against the
# prefix alone (through find_package, and through pkg-config with a plain C compiler, shared
# and static), runs the examples over the test inputs and compares them byte for byte with
# the installed quarvel; then the ThreadSanitizer stage (.ci/tsan.sh).
. "$(dirname "$0")/lib.sh"
need_packages cmake g++ gcc ninja-build libgtest-dev pkg-config binutils python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# loads PROGRAM PATTERN: whether PROGRAM loads a library that matches PATTERN. (ldd's output
# is taken whole first: grep -q stopping early would fail the pipe.)
loads() { local libs; libs=$(ldd "$1"); grep -q -- "$2" <<<"$libs"; }

echo "== build, install into a fresh prefix"
build=build-library
cmake -S . -B "$build" -G Ninja -DQUARVEL_WERROR=ON -DQUARVEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(sed -n 's/^libdir=\${prefix}\///p' "$prefix"/lib*/pkgconfig/quarvel.pc)
[ -n "$libdir" ] && [ -d "$prefix/$libdir" ] || fail "no quarvel.pc with a libdir"
lib=$prefix/$libdir

echo "== install components"
files_of() { (cd "$1" && find . \( -type f -o -type l \) | sort); }
cmake --install "$build" --prefix "$work/lib" --component lib >/dev/null
cmake --install "$build" --prefix "$work/dev" --component dev >/dev/null
# Each component also carries its Debian package's copyright and changelog (packaging.cmake).
printf '%s\n' "./$libdir/libquarvel.so.1" "./$libdir/libquarvel.so.1.42.0" \
    ./share/doc/libquarvel1/changelog.gz ./share/doc/libquarvel1/copyright | sort >"$work/want.lib"
files_of "$work/lib" | diff "$work/want.lib" - || fail "the lib component differs"
printf '%s\n' ./include/quarvel/quarvel.h ./include/quarvel/quarvel.hpp "./$libdir/cmake/quarvel/quarvelConfig.cmake" \
    "./$libdir/cmake/quarvel/quarvelConfigVersion.cmake" \
    "./$libdir/cmake/quarvel/quarvelTargets-release.cmake" \
    "./$libdir/cmake/quarvel/quarvelTargets.cmake" "./$libdir/libquarvel.a" \
    "./$libdir/libquarvel.so" "./$libdir/pkgconfig/quarvel.pc" ./share/man/man3/quarvel.3 \
    ./share/doc/libquarvel-dev/changelog.gz ./share/doc/libquarvel-dev/copyright |
    sort >"$work/want.dev"
files_of "$work/dev" | diff "$work/want.dev" - || fail "the dev component differs"
[ "$(readlink "$lib/libquarvel.so")" = libquarvel.so.1 ] || fail "libquarvel.so does not lead to the SONAME"
[ "$(readlink "$lib/libquarvel.so.1")" = libquarvel.so.1.42.0 ] || fail "libquarvel.so.1 does not lead to the library"

echo "== exported symbols: quarvel_* only, every function of the header"
grep -o 'QUARVEL_API [^(]*(' include/quarvel/quarvel.h | grep -oE 'quarvel_[a-z_]+\($' | tr -d '(' |
    sort >"$work/declared"
[ "$(wc -l <"$work/declared")" -ge 13 ] || fail "too few functions found in the header"
nm -g --defined-only "$lib/libquarvel.a" | awk 'NF == 3 { print $3 }' | sort >"$work/static"
nm -D --defined-only "$lib/libquarvel.so.1" | awk 'NF == 3 && $2 != "A" { sub(/@.*/, "", $3); print $3 }' |
    sort >"$work/shared"
diff "$work/declared" "$work/static" || fail "libquarvel.a exports other names than the header's functions"
diff "$work/declared" "$work/shared" || fail "libquarvel.so.1 exports other names than the header's functions"
[ "$(readelf -d "$lib/libquarvel.so.1" | sed -n 's/.*(SONAME) *Library soname: \[\(.*\)\]/\1/p')" = libquarvel.so.1 ] ||
    fail "no SONAME libquarvel.so.1"
loads "$prefix/bin/quarvel" libquarvel && fail "the program links the shared library"
loads "$prefix/bin/quarvel" libstdc++ && fail "the program loads the C++ runtime"

echo "== examples through find_package (CMake), shared and static"
for variant in cmake cmake-static; do
    static=OFF
    [ "$variant" = cmake-static ] && static=ON
    cmake -S examples -B "$work/$variant" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DQUARVEL_EXAMPLES_STATIC=$static \
          -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null
    cmake --build "$work/$variant" >/dev/null
done
loads "$work/cmake/list" "$lib/libquarvel.so.1" || fail "the CMake build does not load the installed library"
loads "$work/cmake-static/list" libquarvel && fail "the static CMake build loads the shared library"

echo "== examples through pkg-config with cc, shared and static"
export PKG_CONFIG_PATH=$lib/pkgconfig
mkdir -p "$work/pc" "$work/pc-static"
static_libs=$(pkg-config --static --libs quarvel)
for example in list tokens threads; do
    # shellcheck disable=SC2046
    cc -Wall -Wextra -Werror -o "$work/pc/$example" "examples/$example.c" $(pkg-config --cflags quarvel) \
       $(pkg-config --libs quarvel) -pthread -Wl,-rpath,"$lib"
    # shellcheck disable=SC2086
    cc -Wall -Wextra -Werror -o "$work/pc-static/$example" "examples/$example.c" $(pkg-config --cflags quarvel) \
       ${static_libs/-lquarvel/-l:libquarvel.a} -pthread
done
loads "$work/pc/list" "$lib/libquarvel.so.1" || fail "the pkg-config build does not load the installed library"
loads "$work/pc-static/list" libquarvel && fail "the static build loads the shared library"

echo "== the examples over the test inputs, against the installed quarvel"
inputs=$work/inputs
mkdir -p "$inputs"
cp tests/data/*.html "$inputs/"
python3 - "$inputs" <<'PY'
import random, sys
random.seed(11)
out = sys.argv[1]
pieces = [b'<a href="x">', b'text ', b'\r\n', b'\r', b'\n', b'\0', b'<!-- c\n -->', b'"', b' ', b'\t',
          b'<!--#echo var="X" -->', b'<p\nclass=y>', b'>', b'<', b'x' * 3000]
with open(out + '/mixed.html', 'wb') as f:
    f.write(b''.join(random.choice(pieces) for _ in range(40000)))
with open(out + '/bytes.bin', 'wb') as f:
    f.write(bytes(random.randrange(256) for _ in range(300000)))
with open(out + '/long_tag.html', 'wb') as f:
    f.write(b'<t ' + b'abcdefghi ' * 2000 + b'>\n')
PY
quarvel=$prefix/bin/quarvel
for variant in cmake cmake-static pc pc-static; do
    bin=$work/$variant
    n=0
    set --
    for input in "$inputs"/*; do
        n=$((n + 1))
        set -- "$@" "$input"
        "$quarvel" "$input" >"$work/want.$n" 2>"$work/want-err.$n"
        status=0
        "$bin/list" "$input" >"$work/got.$n" 2>"$work/got-err.$n" || status=$?
        [ "$status" = 0 ] || fail "$variant list $input: status $status"
        cmp "$work/want.$n" "$work/got.$n" || fail "$variant list $input differs from quarvel"
        cmp "$work/want-err.$n" "$work/got-err.$n" || fail "$variant list $input: other messages than quarvel's"
        [ "$("$bin/tokens" "$input" | wc -l)" = "$(wc -l <"$work/want.$n")" ] ||
            fail "$variant tokens $input: not one line per record"
    done
    rm -rf "$work/out" && mkdir "$work/out"
    "$bin/threads" "$work/out" "$@" 2>"$work/threads-err" || fail "$variant threads: status $?"
    # The data reports of all the listings, in the order the threads happened to write them.
    cat "$work"/want-err.* | sort | diff - <(sort "$work/threads-err") ||
        fail "$variant threads: other messages than quarvel's"
    for i in $(seq 1 "$n"); do
        cmp "$work/want.$i" "$work/out/$i.list" || fail "$variant threads: listing $i differs from quarvel"
    done
    # A missing input fails both alike.
    status=0
    "$bin/list" "$work/missing.html" >/dev/null 2>&1 || status=$?
    [ "$status" = 2 ] || fail "$variant list of a missing file: status $status"
    status=0
    "$bin/threads" "$work/out" "${inputs}/hello.html" "$work/missing.html" 2>/dev/null || status=$?
    [ "$status" = 2 ] || fail "$variant threads with a missing file: status $status"
    echo "$variant: $n inputs listed alike by list, threads and quarvel"
done

bash .ci/tsan.sh
