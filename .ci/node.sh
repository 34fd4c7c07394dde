#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Node package: packed with `npm pack`, installed from its tarball into a fresh folder
# (built there against the installed Node's headers, warnings as errors, nothing downloaded),
# and its tests run against that installed package; then the addon built with clang++ and
# with the address and undefined-behaviour sanitizers, and the tests run on those too. The
# listing of a real corpus is compared with the program's: $QUARVEL_CORPUS, else a 10 MB
# corpus made in build-node/corpus.
. "$(dirname "$0")/lib.sh"
need_packages cmake g++ clang python3
# Debian's Node keeps npm and the headers in packages of their own; a Node that brings them
# (as NodeSource's does) needs neither.
command -v node >/dev/null || need_packages nodejs
command -v npm >/dev/null || need_packages npm
node -e 'const p = require("path"); process.exit(require("fs").existsSync(p.join(p.dirname(p.dirname(process.execPath)), "include/node/node_api.h")) ? 0 : 1)' ||
    need_packages libnode-dev

root=$PWD
work=$root/build-node
rm -rf "$work" && mkdir -p "$work/app"
corpus=${QUARVEL_CORPUS:-$work/corpus}
if [ ! -f "$corpus/html.html" ]; then
    echo "== a 10 MB corpus for the listing comparison"
    bash bench/make_corpus.sh --mb 10 --files 10 "$corpus" >/dev/null
fi

echo "== the programs, for the listing and text comparisons"
cmake -S . -B build-node/program -DQUARVEL_BUILD_TESTS=OFF -DQUARVEL_WERROR=ON >/dev/null
cmake --build build-node/program -j4 --target quarvel quarvel-text

echo "== npm pack: the tarball carries the C library's sources"
(cd bindings/node && npm pack --silent --pack-destination "$work" >/dev/null)
tarball=$(ls "$work"/quarvel-*.tgz)
tar -tzf "$tarball" > "$work/contents.txt"
for file in package/vendor/quarvel/include/quarvel/quarvel.h package/vendor/quarvel/sources.json \
            package/vendor/quarvel/src/api/batch.cpp package/src/addon.cpp package/lib/index.d.ts package/README.md package/LICENSE; do
    grep -qx "$file" "$work/contents.txt" || { echo "missing from the tarball: $file" >&2; exit 1; }
done
if grep -q '^package/test/' "$work/contents.txt"; then echo "the tests went into the tarball" >&2; exit 1; fi
[ ! -e bindings/node/vendor ] && [ ! -e bindings/node/LICENSE ] || { echo "postpack left its copies behind" >&2; exit 1; }

echo "== npm install of the tarball into a fresh folder, warnings as errors"
(cd "$work/app" && npm init -y >/dev/null && QUARVEL_WERROR=1 npm install --no-audit --no-fund --offline "$tarball" >/dev/null)

echo "== the TypeScript declarations, with tsc --strict"
(cd "$work/app" && npm install --no-audit --no-fund --no-save typescript@5 @types/node@20 >/dev/null &&
    cp "$root/bindings/node/test/types/check.ts" . &&
    npx tsc --noEmit --strict --module commonjs --target es2020 --types node check.ts)

run_tests() {
    QUARVEL_NODE_PACKAGE=$1 QUARVEL_CORPUS=$corpus QUARVEL_PROGRAM=$work/program/quarvel \
        QUARVEL_TEXT=$work/program/quarvel-text \
        "${@:2}" node --test bindings/node/test/*.test.js > "$work/test.log" 2>&1 ||
        { cat "$work/test.log"; exit 1; }
    tail -n 8 "$work/test.log" | grep -E '^# (pass|fail|skipped)'
}
echo "== the tests, against the installed package"
run_tests "$work/app/node_modules/quarvel" env

echo "== clang++, warnings as errors"
rm -rf "$work/clang" && cp -r "$work/app/node_modules/quarvel" "$work/clang" && rm -rf "$work/clang/build"
(cd "$work/clang" && CXX=clang++ QUARVEL_WERROR=1 node scripts/build.js)
run_tests "$work/clang" env

echo "== address and undefined-behaviour sanitizers"
rm -rf "$work/asan" && cp -r "$work/app/node_modules/quarvel" "$work/asan" && rm -rf "$work/asan/build"
(cd "$work/asan" && QUARVEL_SANITIZE=address,undefined QUARVEL_WERROR=1 node scripts/build.js)
# Node itself is not instrumented: the runtime is preloaded, and Node's own allocations that
# live to the exit are no leaks of the addon's.
run_tests "$work/asan" env LD_PRELOAD="$(g++ -print-file-name=libasan.so):$(g++ -print-file-name=libubsan.so)" \
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 QUARVEL_SANITIZED=1

rm -rf "$work/app" "$work/clang" "$work/asan" "$tarball"
echo "== node: all passed"
