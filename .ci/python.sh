#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI stage: the Python module. Built for Debian's python3 with warnings as errors, with g++
# and with clang; its tests run by CTest; then built and tested once more under
# AddressSanitizer and UBSan, the sanitizer's run-time preloaded into the interpreter
# (bindings/python/tests/CMakeLists.txt); the type stubs checked against the module; then installed into a prefix and imported from it
# through PYTHONPATH alone, as bindings/python/README.md says. Last, pip's routes from a fresh
# clone: installed with pip, an sdist and a wheel made, each in a venv of its own, offline.
. "$(dirname "$0")/lib.sh"
need_packages cmake g++ clang ninja-build python3 python3-dev python3-mypy \
    python3-venv python3-pip python3-setuptools python3-wheel python3-build git python3-html5lib libexpat1-dev

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
py=/usr/bin/python3
targets=(--target quarvel_python quarvel quarvel-join quarvel-text)

echo "== g++: the module with warnings as errors, its tests"
cmake -S . -B build-python -G Ninja -DQUARVEL_WERROR=ON -DPython3_EXECUTABLE=$py >/dev/null
cmake --build build-python "${targets[@]}"
[ "$(ctest --test-dir build-python -N -L python | grep -c 'Test *#')" -ge 5 ] || fail "the Python tests are not registered"
ctest --test-dir build-python -L python --output-on-failure -j 4

echo "== the type stubs agree with the module (mypy's stubtest)"
(cd build-python/bindings/python && PYTHONPATH=. $py -m mypy.stubtest quarvel)

echo "== clang: the module with warnings as errors"
CC=clang CXX=clang++ cmake -S . -B build-python-clang -G Ninja -DQUARVEL_WERROR=ON -DPython3_EXECUTABLE=$py >/dev/null
cmake --build build-python-clang "${targets[@]}"
ctest --test-dir build-python-clang -L python --output-on-failure -j 4

echo "== AddressSanitizer and UBSan: the module's tests, the sanitizer preloaded into python3"
cmake -S . -B build-python-asan -G Ninja -DQUARVEL_WERROR=ON -DPython3_EXECUTABLE=$py \
    -DQUARVEL_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-python-asan "${targets[@]}"
ctest --test-dir build-python-asan -L python --output-on-failure -j 4

echo "== installed into a prefix, imported through PYTHONPATH"
# The library and the package: the components a user of the module needs (with the Debian
# files that every component carries).
cmake --build build-python --target quarvel_debian_changelog
for component in lib python; do
    cmake --install build-python --prefix "$work/prefix" --component $component >/dev/null
done
site=$(cd "$work/prefix" && find . -path '*/site-packages/quarvel/__init__.py' | sed 's|^\./||; s|/quarvel/__init__.py$||')
[ -n "$site" ] || fail "no site-packages/quarvel under the prefix"
for file in __init__.py __init__.pyi py.typed; do
    [ -f "$work/prefix/$site/quarvel/$file" ] || fail "the install lacks quarvel/$file"
done
(cd / && PYTHONPATH="$work/prefix/$site" $py -c 'import quarvel, sys
assert quarvel.__file__.startswith(sys.argv[1]), quarvel.__file__
assert [t.data for t in quarvel.tokens(b"<p>a</p>")] == [b"<p>", b"a", b"</p>"]
print("imported from", quarvel.__file__)' "$work/prefix") || fail "the installed module does not import"
echo "== pip, from a fresh clone: installed into a venv, a source tarball and a wheel made, each installed into one of its own"
# Offline (--no-index): the build takes Debian's setuptools through --system-site-packages,
# with no build isolation, and compiles the library in; the module's tests run on each.
clone=$work/clone
git clone -q "$PWD" "$clone"
package=$clone/bindings/python
fresh_venv() { rm -rf "$work/$1" && $py -m venv --system-site-packages "$work/$1"; }
# The environment that CTest gives the module's tests (the programs they compare with, the
# test data), without its PYTHONPATH, so that the module imported is the venv's.
ctest --test-dir build-python --show-only=json-v1 > "$work/tests.json"
mapfile -t test_env < <($py -c 'import json, sys
for test in json.load(open(sys.argv[1]))["tests"]:
    if test["name"] == "python.test_tokens":
        for p in test["properties"]:
            if p["name"] == "ENVIRONMENT":
                print("\n".join(v for v in p["value"] if not v.startswith("PYTHONPATH=")))' "$work/tests.json")
[ ${#test_env[@]} -ge 3 ] || fail "no environment of the module's tests from CTest"
module_tests() {
    local python=$work/$1/bin/python
    (cd "$package/tests" && $python -c 'import quarvel, sys
assert quarvel.__file__.startswith(sys.argv[1] + "/"), quarvel.__file__
assert quarvel.__version__ == quarvel.library_version, (quarvel.__version__, quarvel.library_version)' "$work/$1") ||
        fail "$1: the module imported is not the venv's"
    (cd "$package/tests" && env "${test_env[@]}" $python -m unittest discover -q -p 'test_*.py' 2>"$work/$1.log") ||
        { cat "$work/$1.log"; fail "$1: the module's tests"; }
    echo "$1: $(grep -o 'Ran [0-9]* tests' "$work/$1.log"), passed"
}
fresh_venv pip
QUARVEL_WERROR=1 "$work/pip/bin/pip" install -q --no-build-isolation --no-index "$package"
module_tests pip

git -C "$clone" clean -fdxq
$py -m build --sdist --no-isolation --outdir "$work/dist" "$package" >/dev/null
sdist=$(ls "$work"/dist/quarvel-*.tar.gz)
tar -tzf "$sdist" > "$work/sdist.txt"
for file in setup.py pyproject.toml LICENSE vendor/quarvel/src/library_sources.txt vendor/quarvel/include/quarvel/quarvel.h \
            vendor/quarvel/src/api/batch.cpp vendor/quarvel/src/tokenizer/stop_masks_avx2.cpp src/module.c; do
    grep -qx "quarvel-[0-9.]*/$file" "$work/sdist.txt" || fail "the source tarball lacks $file"
done
[ ! -e "$package/vendor" ] || fail "the sdist step left vendor/ behind"
fresh_venv sdist
"$work/sdist/bin/pip" install -q --no-build-isolation --no-index "$sdist"
module_tests sdist

git -C "$clone" clean -fdxq
fresh_venv wheel
"$work/wheel/bin/pip" wheel -q --no-build-isolation --no-index --wheel-dir "$work/dist" "$package"
wheel=$(ls "$work"/dist/quarvel-*.whl)
$py -m zipfile -l "$wheel" > "$work/wheel.txt"
grep -q 'dist-info/LICENSE ' "$work/wheel.txt" || fail "the wheel carries no licence"
fresh_venv wheel
"$work/wheel/bin/pip" install -q --no-index "$wheel"
module_tests wheel
echo "python stage passed"
