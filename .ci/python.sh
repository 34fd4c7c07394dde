#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI stage: the Python module. Built for Debian's python3 with warnings as errors, with g++
# and with clang; its tests run by CTest; then built and tested once more under
# AddressSanitizer and UBSan, the sanitizer's run-time preloaded into the interpreter
# (bindings/python/tests/CMakeLists.txt); the type stubs checked against the module; then installed into a prefix and imported from it
# through PYTHONPATH alone, as bindings/python/README.md says.
. "$(dirname "$0")/lib.sh"
need_packages cmake g++ clang ninja-build python3 python3-dev python3-mypy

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
echo "python stage passed"
