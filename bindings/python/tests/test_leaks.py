# SPDX-License-Identifier: MIT
"""No references or memory leak: a loop over 100 MB keeps the process's RSS flat, and
reference counts and traced memory come back to where they were."""
import gc
import io
import os
import sys
import tracemalloc
import unittest
import warnings

import quarvel
from support import Scratch

LINE = b"<p class=x>" + b"t" * 80 + b"</p>\n"  # 4 tokens


def rss_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


class Leaks(unittest.TestCase):
    @unittest.skipIf(os.environ.get("QUARVEL_SANITIZED"), "the address sanitizer keeps freed memory in quarantine")
    def test_rss_flat_over_100_mb(self):
        lines = 100 * 10**6 // len(LINE)
        path = Scratch(self).path("big.html")
        with open(path, "wb") as f:
            for _ in range(lines // 10000):
                f.write(LINE * 10000)
        count = total = 0
        early = None
        for token in quarvel.tokens(path):
            total += len(token.data)
            count += 1
            if count == 200000:
                early = rss_bytes()
        late = rss_bytes()
        self.assertEqual(count, 4 * (lines // 10000) * 10000)
        self.assertEqual(total, os.path.getsize(path))
        self.assertLess(late - early, 8 << 20, f"RSS grew from {early} to {late} bytes")

    def test_reference_counts_come_back(self):
        data = b"<a>b\0</a>\n" * 100
        f = io.BytesIO(data)
        before = sys.getrefcount(data), sys.getrefcount(f)
        for _ in range(50):
            kept = list(quarvel.tokens(data))
            del kept
            f.seek(0)
            list(quarvel.tokens(f))
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                quarvel.listing(data)
                f.seek(0)
                quarvel.list_file(f, io.BytesIO())
            quarvel.text(data)
            f.seek(0)
            quarvel.text(f)
            it = quarvel.tokens(data)
            next(it)
            del it
        self.assertEqual((sys.getrefcount(data), sys.getrefcount(f)), before)

    def test_traced_memory_comes_back(self):
        data = b"<a href=\"x\">b&amp;\0</a>\n" * 200

        def round():
            for token in quarvel.tokens(data):
                token.data, repr(token), hash(token)
                if token.kind == "tag":
                    quarvel.attributes(token.data, decode=True)
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                quarvel.listing(bytearray(data), verbose=True)
            quarvel.text(memoryview(data))
            for bad in (3, "/nonexistent/x"):
                for call in (quarvel.tokens, quarvel.text):
                    try:
                        call(bad)
                    except (TypeError, OSError):
                        pass

        round()
        gc.collect()
        tracemalloc.start()
        try:
            round()
            gc.collect()
            start = tracemalloc.get_traced_memory()[0]
            for _ in range(100):
                round()
            gc.collect()
            end = tracemalloc.get_traced_memory()[0]
        finally:
            tracemalloc.stop()
        self.assertLess(end - start, 64 << 10, f"traced memory grew by {end - start} bytes")


if __name__ == "__main__":
    unittest.main()
