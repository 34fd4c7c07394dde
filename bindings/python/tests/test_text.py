# SPDX-License-Identifier: MIT
"""text(): the text a reader sees, worked out by hand, the same from every kind of source,
made with the GIL released, and the errors of its source."""
import errno
import io
import os
import threading
import unittest

import quarvel
from support import Scratch, ShortReads, sources

# (name, page, text), worked out by hand from the rules of the text.
CASES = [
    ("empty_input", b"", b""),
    ("inline_elements_join_words", b"a<b>b</b>c", b"abc\n"),
    ("blocks_stand_on_lines_of_their_own", b"<div>a</div><div>b</div>", b"a\nb\n"),
    ("a_blank_line_between_paragraphs", b"<p>one</p><p>two</p>", b"one\n\ntwo\n"),
    ("blanks_collapse", b"<p>  a \t\r\n b  </p>", b"a b\n"),
    ("hidden_elements_left_out", b"<title>t</title><script>s()</script><style>x{}</style>a<!-- c -->b", b"ab\n"),
    ("references_decoded_into_utf8", b"a&amp;b &lt;&#x263A;&nbsp;c", b"a&b <\xe2\x98\xba\xc2\xa0c\n"),
    ("pre_keeps_its_blanks", b"<pre>a  b\n c</pre>", b"a  b\n c\n"),
    ("cells_of_a_row_apart_by_a_tab", b"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
     b"a\tb\nc\n"),
    ("other_bytes_pass_as_they_are", b"\xff\xfe<br>\xe9", b"\xff\xfe\n\xe9\n"),
    ("zero_bytes_dropped", b"a\0b<p>\0</p>", b"ab\n"),
]


class Text(unittest.TestCase):
    def test_hand_worked_cases_from_every_source(self):
        for name, page, want in CASES:
            for kind, source in sources(self, page):
                with self.subTest(case=name, source=kind):
                    self.assertEqual(quarvel.text(source), want)

    def test_a_large_page_in_small_reads(self):
        # Longer than the reader's blocks, handed over 7 bytes at a time.
        page = b"<p>word &amp; word</p>\n" * 20000
        self.assertEqual(quarvel.text(ShortReads(page)), b"word & word\n\n" * 19999 + b"word & word\n")

    def test_threads_make_texts_at_once_and_others_run_meanwhile(self):
        scratch = Scratch(self)
        jobs = [(scratch.path(f"in{i}.html", b"<p>x</p>" * (300000 + i)), 300000 + i) for i in range(4)]
        results, errors = {}, []

        def run(path, count):
            try:
                results[count] = quarvel.text(path)
            except BaseException as error:  # reported by the main thread
                errors.append(error)

        threads = [threading.Thread(target=run, args=job) for job in jobs]
        for t in threads:
            t.start()
        turns = 0
        while any(t.is_alive() for t in threads):
            turns += 1
        for t in threads:
            t.join()
        self.assertEqual(errors, [])
        for _, count in jobs:
            self.assertEqual(results[count], b"x\n\n" * (count - 1) + b"x\n")
        # A text made with the GIL held would stop this loop for its whole length.
        self.assertGreater(turns, 1000)

    def test_errors_of_the_source(self):
        scratch = Scratch(self)
        with self.assertRaises(FileNotFoundError) as caught:
            quarvel.text("/nonexistent/page.html")
        self.assertEqual(caught.exception.filename, "/nonexistent/page.html")
        with self.assertRaises(IsADirectoryError):
            quarvel.text(scratch.path(""))
        with self.assertRaises(OSError) as caught:
            quarvel.text("/proc/self/mem")
        self.assertEqual((caught.exception.errno, caught.exception.filename), (errno.EIO, "/proc/self/mem"))
        with self.assertRaises(TypeError):
            quarvel.text(3.5)
        with self.assertRaises(TypeError):
            quarvel.text(io.StringIO("<p>a</p>"))

        class Broken(ShortReads):
            def readinto(self, buffer):
                if self.at > 0:
                    raise RuntimeError("broken source")
                return super().readinto(buffer)

        with self.assertRaisesRegex(RuntimeError, "broken source"):
            quarvel.text(Broken(b"<p>a</p>" * 10))


if __name__ == "__main__":
    unittest.main()
