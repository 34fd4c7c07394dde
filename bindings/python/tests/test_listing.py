# SPDX-License-Identifier: MIT
"""listing() and list_file(): the program's listings byte for byte, the data reports as
warnings, outputs of every kind, threads, and errors."""
import errno
import glob
import io
import os
import threading
import unittest
import warnings

import quarvel
from support import TEST_DATA, Scratch, ShortReads, sources

PAGE = b"<p>a</p>\n"
# (name, input, {layout: listing}), worked out by hand from the record layouts.
CASES = [
    ("empty_input", b"", {"terse": b"", "verbose": b"", "terse-n": b"", "verbose-n": b""}),
    ("tag_text_line_feed", PAGE, {
        "terse": b"1000:<p>\n2000:a\n1000:</p>\n2001:\n",
        "verbose": b"/Tag: '<p>'\n/Txt: 'a'\n/Tag: '</p>'\n/Txt+LF: ''\n",
        "terse-n": b"1/1000:<p>\n1/2000:a\n1/1000:</p>\n1/2001:\n",
        "verbose-n": b"1/Tag: '<p>'\n1/Txt: 'a'\n1/Tag: '</p>'\n1/Txt+LF: ''\n"}),
    ("comment_over_two_lines", b"<!-- a\r\nb -->", {
        "terse": b"3101:<!-- a\n3010:b -->\n",
        "verbose": b"/Cmt/Trunc+LF: '<!-- a'\n/Cmt/Cont: 'b -->'\n",
        "terse-n": b"1/3101:<!-- a\n2/3010:b -->\n",
        "verbose-n": b"1/Cmt/Trunc+LF: '<!-- a'\n2/Cmt/Cont: 'b -->'\n"}),
    ("zero_byte_written_as_blank", b"a\0b", {
        "terse": b"2000:a b\n", "verbose": b"/Txt: 'a b'\n",
        "terse-n": b"1/2000:a b\n", "verbose-n": b"1/Txt: 'a b'\n"}),
]
LAYOUTS = {"terse": {}, "verbose": {"verbose": True}, "terse-n": {"numbered": True},
           "verbose-n": {"verbose": True, "numbered": True}}


def quiet(call, *args, **kwargs):
    """Calls with the data reports caught; gives the result and the warnings."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = call(*args, **kwargs)
    return result, caught


class Listings(unittest.TestCase):
    def test_hand_worked_cases_in_every_layout_from_every_source(self):
        for name, data, want in CASES:
            for layout, words in LAYOUTS.items():
                for kind, source in sources(self, data):
                    with self.subTest(case=name, layout=layout, source=kind):
                        self.assertEqual(quiet(quarvel.listing, source, **words)[0], want[layout])

    def test_golden_listings_of_the_test_data(self):
        pages = sorted(glob.glob(os.path.join(TEST_DATA, "*.html")))
        self.assertTrue(pages, TEST_DATA)
        suffixes = {".terse": {}, ".verbose": {"verbose": True}, ".terse-n": {"numbered": True},
                    ".verbose-n": {"verbose": True, "numbered": True}}
        for page in pages:
            for suffix, words in suffixes.items():
                golden = page[:-len(".html")] + suffix
                if not os.path.exists(golden):
                    continue
                with self.subTest(golden=os.path.basename(golden)), open(golden, "rb") as f:
                    self.assertEqual(quiet(quarvel.listing, page, **words)[0], f.read())

    def test_data_reports_are_warnings(self):
        listing, caught = quiet(quarvel.listing, b"a\0b\n\0")
        self.assertEqual(listing, b"2001:a b\n2000: \n")
        self.assertEqual([w.category for w in caught], [quarvel.DataWarning])
        self.assertEqual(str(caught[0].message), "ERROR: zero-byte on or near line 1 of -")
        path = Scratch(self).path("zero.html", b"<p>\n\0")
        _, caught = quiet(quarvel.listing, path)
        self.assertEqual([str(w.message) for w in caught], [f"ERROR: zero-byte on or near line 2 of {path}"])
        self.assertTrue(issubclass(quarvel.DataWarning, UserWarning))

    def test_reports_into_a_list_instead_of_warnings(self):
        reports = ["kept"]
        listing, caught = quiet(quarvel.listing, b"\0<p>\n\0", reports=reports)
        self.assertEqual(listing, b"2000: \n1000:<p>\n2001:\n2000: \n")
        self.assertEqual(caught, [])
        self.assertEqual(reports, ["kept", "ERROR: zero-byte on or near line 1 of -"])
        out = io.BytesIO()
        reports = []
        _, caught = quiet(quarvel.list_file, b"a\0", out, reports=reports)
        self.assertEqual((out.getvalue(), reports, caught), (b"2000:a \n", ["ERROR: zero-byte on or near line 1 of -"], []))
        with self.assertRaises(TypeError):
            quarvel.listing(b"", reports=())

    def test_reports_name_the_input_as_told(self):
        for name, shown in (("page.html", "page.html"), (b"\xffpage", "\udcffpage"), (None, "-")):
            with self.subTest(name=name):
                reports = []
                quarvel.listing(io.BytesIO(b"\0"), reports=reports, name=name)
                self.assertEqual(reports, [f"ERROR: zero-byte on or near line 1 of {shown}"])
        with self.assertRaises(ValueError):
            quarvel.listing(b"", name="a\0b")

    def test_a_warning_filter_of_error_raises_after_the_listing(self):
        out = io.BytesIO()
        with warnings.catch_warnings():
            warnings.simplefilter("error", quarvel.DataWarning)
            with self.assertRaises(quarvel.DataWarning):
                quarvel.list_file(b"a\0b", out)
        self.assertEqual(out.getvalue(), b"2000:a b\n")

    def test_clean_input_warns_nothing(self):
        _, caught = quiet(quarvel.listing, PAGE)
        self.assertEqual(caught, [])


class ListFile(unittest.TestCase):
    def test_path_into_path(self):
        scratch = Scratch(self)
        source, output = scratch.path("in.html", PAGE), scratch.path("out.list", b"old, longer content" * 10)
        self.assertIsNone(quarvel.list_file(source, output, verbose=True))
        with open(output, "rb") as f:
            self.assertEqual(f.read(), CASES[1][2]["verbose"])

    def test_into_file_objects(self):
        class Trickle(io.RawIOBase):
            """A raw file that takes at most 3 bytes a write."""

            def __init__(self):
                self.got = bytearray()

            def writable(self):
                return True

            def write(self, b):
                self.got += bytes(b)[:3]
                return min(3, len(b))

        for output in (io.BytesIO(), Trickle()):
            with self.subTest(output=type(output).__name__):
                quarvel.list_file(ShortReads(PAGE), output, numbered=True)
                got = output.getvalue() if isinstance(output, io.BytesIO) else bytes(output.got)
                self.assertEqual(got, CASES[1][2]["terse-n"])

    def test_four_threads_at_once(self):
        scratch = Scratch(self)
        # Big enough that the listings overlap in time; each its own count of pages.
        jobs = [(scratch.path(f"in{i}.html", PAGE * (200000 + i)), scratch.path(f"out{i}.list"), 200000 + i)
                for i in range(4)]
        errors = []

        def run(source, output, _):
            try:
                quarvel.list_file(source, output)
            except BaseException as error:  # reported by the main thread
                errors.append(error)

        threads = [threading.Thread(target=run, args=job) for job in jobs]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(errors, [])
        for _, output, pages in jobs:
            with open(output, "rb") as f:
                self.assertEqual(f.read(), b"1000:<p>\n2000:a\n1000:</p>\n2001:\n" * pages)

    def test_other_threads_run_while_a_path_is_listed(self):
        # A listing that holds the GIL would stop the loop below for its whole length.
        source = Scratch(self).path("big.html", PAGE * 4_000_000)
        started, done = threading.Event(), threading.Event()

        def run():
            started.set()
            quarvel.list_file(source, os.devnull)
            done.set()

        worker = threading.Thread(target=run)
        worker.start()
        started.wait()
        turns = 0
        while not done.is_set():
            turns += 1
        worker.join()
        self.assertGreater(turns, 200_000)

    def test_output_errors(self):
        scratch = Scratch(self)
        source = scratch.path("in.html", PAGE)
        with self.assertRaises(FileNotFoundError) as caught:
            quarvel.list_file(source, "/nonexistent/out.list")
        self.assertEqual(caught.exception.filename, "/nonexistent/out.list")
        with self.assertRaises(IsADirectoryError) as caught:
            quarvel.list_file(source, scratch.path(""))
        with self.assertRaises(OSError) as caught:
            quarvel.list_file(source, source)
        self.assertEqual(caught.exception.filename, source)
        with open(source, "rb") as f:
            self.assertEqual(f.read(), PAGE, "the input was emptied")
        with self.assertRaises(TypeError):
            quarvel.list_file(source, 3)

    def test_an_old_output_is_made_anew_and_its_hard_link_keeps_its_bytes(self):
        scratch = Scratch(self)
        out = scratch.path("out.list", b"old bytes\n")
        other = scratch.path("other.list")
        os.link(out, other)
        quarvel.list_file(PAGE, out)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), CASES[1][2]["terse"])
        with open(other, "rb") as f:
            self.assertEqual(f.read(), b"old bytes\n")

    def test_a_file_object_onto_its_own_path_is_refused_and_the_input_kept(self):
        scratch = Scratch(self)
        source = scratch.path("k.html", PAGE)
        other = scratch.path("same.html")
        os.link(source, other)
        for output in (source, other):
            with open(source, "rb") as f, self.assertRaises(OSError) as caught:
                quarvel.list_file(f, output)
            self.assertEqual((caught.exception.errno, caught.exception.filename), (errno.EINVAL, output))
            with open(source, "rb") as f:
                self.assertEqual(f.read(), PAGE, "the input was emptied")
        # A file object without a descriptor, or on another file, lists as before.
        with open(source, "rb") as f:
            quarvel.list_file(f, scratch.path("out.list"))
        quarvel.list_file(io.BytesIO(PAGE), source)

    def test_write_failure(self):
        with self.assertRaises(OSError) as caught:
            quarvel.list_file(PAGE, "/dev/full")
        self.assertEqual(caught.exception.filename, "/dev/full")
        self.assertEqual(caught.exception.errno, __import__("errno").ENOSPC)

        class Refusing:
            def write(self, b):
                raise ValueError("no room")

        with self.assertRaises(ValueError):
            quarvel.list_file(PAGE, Refusing())

    def test_source_errors(self):
        with self.assertRaises(FileNotFoundError):
            quarvel.list_file("/nonexistent/in.html", io.BytesIO())
        with self.assertRaises(FileNotFoundError):
            quarvel.listing("/nonexistent/in.html")
        with self.assertRaises(TypeError):
            quarvel.listing(3.5)
        with self.assertRaises(OSError) as caught:
            quarvel.listing("/proc/self/mem")
        self.assertEqual(caught.exception.filename, "/proc/self/mem")

        class Broken(ShortReads):
            def readinto(self, buffer):
                raise RuntimeError("broken source")

        with self.assertRaises(RuntimeError):
            quarvel.listing(Broken(b""))


if __name__ == "__main__":
    unittest.main()
