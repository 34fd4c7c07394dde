#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Round trip of real documents: every HTML and XML file under the given folders goes
through `quarvel [-v] [-n] FILE | quarvel-join` in all four layouts and is compared with
the original byte for byte. A document that does not come back is put down to the changes
the listing makes on purpose (CR line ends, zero bytes, line ends inside tags); any
difference those do not explain is listed as unexplained, and the run then fails.

usage: real_tree.py QUARVEL QUARVEL_JOIN FOLDER...
"""
import collections
import concurrent.futures
import os
import subprocess
import sys

LAYOUTS = [[], ["-v"], ["-n"], ["-v", "-n"]]
SUFFIXES = (".html", ".htm", ".xhtml", ".xml")


def round_trip(quarvel, join, path, options):
    lister = subprocess.Popen([quarvel, *options, path], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    joined = subprocess.run([join], stdin=lister.stdout, capture_output=True)
    lister.stdout.close()
    lister.wait()
    if lister.returncode != 0 or joined.returncode != 0:
        raise RuntimeError(f"{path} {options}: quarvel {lister.returncode}, "
                           f"quarvel-join {joined.returncode} {joined.stderr!r}")
    return joined.stdout


def causes(original, back):
    """The changes that turn `original` into `back`, or None when they do not."""
    found = []
    expected = original
    if b"\r" in expected:
        found.append("CR line ends (CR LF or lone CR, came back as LF)")
        expected = expected.replace(b"\r\n", b"\n").replace(b"\r", b"\n")
    if b"\0" in expected:
        found.append("zero bytes (came back as blanks)")
        expected = expected.replace(b"\0", b" ")
    if expected != back:
        if len(expected) != len(back):
            return None
        for a, b in zip(expected, back):
            if a != b and (a, b) != (0x0A, 0x20):
                return None
        found.append("line ends inside tags (came back as blanks)")
    return found


def check(quarvel, join, path):
    with open(path, "rb") as f:
        original = f.read()
    results = set()
    for options in LAYOUTS:
        back = round_trip(quarvel, join, path, options)
        results.add(None if back == original else tuple(causes(original, back) or ["unexplained"]))
    return path, results


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    quarvel, join, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
    paths = sorted(os.path.join(root, name)
                   for folder in folders for root, _, names in os.walk(folder)
                   for name in names
                   if name.lower().endswith(SUFFIXES) and os.path.isfile(os.path.join(root, name))
                   and not os.path.islink(os.path.join(root, name)))
    exact = 0
    by_cause = collections.Counter()
    files_by_causes = collections.Counter()
    unexplained = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        for path, results in pool.map(lambda p: check(quarvel, join, p), paths):
            if len(results) != 1:
                unexplained.append(f"{path}: the layouts disagree: {results}")
                continue
            result = next(iter(results))
            if result is None:
                exact += 1
                continue
            if "unexplained" in result:
                unexplained.append(path)
            files_by_causes[" + ".join(result)] += 1
            for cause in result:
                by_cause[cause] += 1
    total = len(paths)
    print(f"{total} files, 4 layouts each: {exact} come back exactly in every layout, "
          f"{total - exact} differ (the same way in every layout)")
    for combination, count in files_by_causes.most_common():
        print(f"  {count:6d}  {combination}")
    print("files showing each cause:")
    for cause, count in by_cause.most_common():
        print(f"  {count:6d}  {cause}")
    for path in unexplained:
        print("UNEXPLAINED:", path)
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
