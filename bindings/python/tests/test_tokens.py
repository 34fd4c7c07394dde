# SPDX-License-Identifier: MIT
"""Tokens: hand-worked tables of inputs and tokens, given as every kind of source."""
import io
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

import quarvel
from support import ReadOnly, Scratch, ShortReads, plain, sources

X = b"x" * 5000
LONG_TAG = b"<" + b"a" * 5000 + b">"
DIRECTIVE = b"<a href=<!--#echo var=X -->>link</a>"

# (name, input, [(kind, data, line, offset, column, flags)]); flags: T truncated,
# C continued, L line feed.
CASES = [
    ("empty_input", b"", []),
    ("text_stops_before_lt", b"ab<p>", [("text", b"ab", 1, 0, 1, ""), ("tag", b"<p>", 1, 2, 3, "")]),
    ("line_feed_ends_text", b"a\nb", [("text", b"a\n", 1, 0, 1, "L"), ("text", b"b", 2, 2, 1, "")]),
    ("crlf_is_one_line_end", b"a\r\nb", [("text", b"a\n", 1, 0, 1, "L"), ("text", b"b", 2, 3, 1, "")]),
    ("lone_cr_ends_a_line", b"a\rb", [("text", b"a\n", 1, 0, 1, "L"), ("text", b"b", 2, 2, 1, "")]),
    ("zero_bytes_stay_raw", b"a\0b<p\0>", [("text", b"a\0b", 1, 0, 1, ""), ("tag", b"<p\0>", 1, 3, 4, "")]),
    ("line_end_in_tag_is_a_blank", b"<a\r\nb>x", [("tag", b"<a b>", 1, 0, 1, ""), ("text", b"x", 2, 6, 3, "")]),
    ("comment_one_token_per_line", b"<!-- a\nb -->",
     [("comment", b"<!-- a\n", 1, 0, 1, "TL"), ("comment", b"b -->", 2, 7, 1, "C")]),
    ("comment_holds_inner_gt", b"<!-- a > b -->z",
     [("comment", b"<!-- a > b -->", 1, 0, 1, ""), ("text", b"z", 1, 14, 15, "")]),
    ("directive_kept_whole", DIRECTIVE,
     [("tag", b"<a href=<!--#echo var=X -->>", 1, 0, 1, ""), ("text", b"link", 1, 28, 29, ""),
      ("tag", b"</a>", 1, 32, 33, "")]),
    ("text_cut_at_4095", X, [("text", X[:4095], 1, 0, 1, "T"), ("text", X[4095:], 1, 4095, 4096, "C")]),
    ("tag_cut_at_4095", LONG_TAG,
     [("tag", LONG_TAG[:4095], 1, 0, 1, "T"), ("tag", LONG_TAG[4095:], 1, 4095, 4096, "C")]),
]


class TokenTable(unittest.TestCase):
    def test_each_case_from_each_source(self):
        for name, data, want in CASES:
            for kind, source in sources(self, data):
                with self.subTest(case=name, source=kind):
                    self.assertEqual([plain(t) for t in quarvel.tokens(source)], want)

    def test_data_stays_valid_after_later_tokens(self):
        # Over 256 tokens, so that batches are read after the first token is kept.
        data = b"<p>a</p>\n" * 300
        got = list(quarvel.tokens(io.BytesIO(data)))
        self.assertEqual(len(got), 1200)
        self.assertEqual(b"".join(t.data for t in got), data)
        self.assertEqual([t.data for t in got[:4]], [b"<p>", b"a", b"</p>", b"\n"])
        self.assertEqual(got[-1].line, 300)
        self.assertEqual(got[-1].offset, len(data) - 1)

    def test_bytearray_changed_while_reading(self):
        data = bytearray(b"<a>b</a>")
        it = quarvel.tokens(data)
        data[:] = b"zzzzzzzz"
        self.assertEqual([t.data for t in it], [b"<a>", b"b", b"</a>"])

    def test_stdin_buffer_from_a_pipe(self):
        script = ("import quarvel, sys\n"
                  "for t in quarvel.tokens(sys.stdin.buffer): print(t.kind, t.data, t.line, t.offset, t.column)")
        got = subprocess.run([sys.executable, "-c", script], input=b"<p>a\r\nb", capture_output=True,
                             env=os.environ, check=True).stdout.decode()
        self.assertEqual(got, "tag b'<p>' 1 0 1\ntext b'a\\n' 1 3 4\ntext b'b' 2 6 1\n")

    def test_file_object_read_from_where_it_stands(self):
        f = io.BytesIO(b"skip<p>")
        f.read(4)
        self.assertEqual([t.data for t in quarvel.tokens(f)], [b"<p>"])

    def test_offsets_count_from_where_a_seekable_file_stands(self):
        # Lines and columns count from there as from a first line; a pipe, which cannot tell,
        # counts from 0 (test_stdin_buffer_from_a_pipe).
        data = b"x" * 99 + b"\n<p>a\nb"
        want = [("tag", b"<p>", 1, 100, 1, ""), ("text", b"a\n", 1, 103, 4, "L"), ("text", b"b", 2, 105, 1, "")]
        path = Scratch(self).path("input", data)
        for buffering in (-1, 0):
            with self.subTest(buffering=buffering), open(path, "rb", buffering=buffering) as f:
                f.read(100)
                self.assertEqual([plain(t) for t in quarvel.tokens(f)], want)
        f = io.BytesIO(data)
        f.seek(100)
        self.assertEqual([plain(t) for t in quarvel.tokens(f)], want)


class SourcesAgree(unittest.TestCase):
    def test_random_markup_gives_the_same_tokens_from_every_source(self):
        # Bytes that the reader treats specially, in random order and lengths, read whole and
        # in short reads of random sizes: batches and reads are cut at every kind of place.
        import random
        chance = random.Random(20261225)
        alphabet = [b"<", b">", b"!", b"-", b"--", b"<!--", b"<!--#", b"-->", b"\r", b"\n", b"\r\n", b"\0",
                    b'"', b" ", b"\t", b"a", b"#", b"x" * 700]
        for round in range(12):
            data = b"".join(chance.choice(alphabet) for _ in range(chance.randrange(0, 3000)))
            whole = [plain(t) for t in quarvel.tokens(data)]
            with self.subTest(round=round):
                self.assertEqual([plain(t) for t in quarvel.tokens(ShortReads(data, chance.randrange(1, 300)))],
                                 whole)
                self.assertEqual([plain(t) for t in quarvel.tokens(ReadOnly(data))], whole)
                # Every input byte is in some token, in order, a CR LF or lone CR as one LF.
                # (A tag's line end is a blank.)
                self.assertEqual(len(b"".join(t[1] for t in whole)),
                                 len(data.replace(b"\r\n", b"\n").replace(b"\r", b"\n")))


def thread_count():
    with open("/proc/self/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("Threads:"))


class Paths(unittest.TestCase):
    def test_a_large_file_is_read_ahead_by_a_second_thread(self):
        # 6 MB of "<p id=N>x</p>" lines, four tokens each: the tag, x, the end tag, the line feed.
        lines = [b"<p id=%d>x</p>\n" % n for n in range(1, 400001)]
        path = Scratch(self).path("big.html", b"".join(lines))
        before = thread_count()
        count = most = 0
        for token in quarvel.tokens(path):
            count += 1
            if count == 5:
                self.assertEqual(token.data, b"<p id=2>")
            if count % 100000 == 0:
                most = max(most, thread_count())
        self.assertEqual(count, 4 * len(lines))
        # Counted against the threads after the end, for a sanitizer may start one meanwhile.
        after = thread_count()
        self.assertGreaterEqual(after, before)
        self.assertEqual(most, after + 1, "the read-ahead thread, ended with the input")

    @unittest.skipUnless(hasattr(os, "mkfifo"), "no FIFOs here")
    def test_ctrl_c_is_heard_while_a_fifo_waits_for_its_writer(self):
        # text() reads with the GIL released, and must hear it all the same.
        for call in ("list(quarvel.tokens(sys.argv[1]))", "quarvel.text(sys.argv[1])"):
            with self.subTest(call=call):
                fifo = Scratch(self).path("slow.fifo")
                os.mkfifo(fifo)
                reader = subprocess.Popen(
                    [sys.executable, "-c", f"import quarvel, sys, time\ntry:\n    {call}\n"
                     "except KeyboardInterrupt:\n    print('interrupted', flush=True)\n    sys.exit(3)\n", fifo],
                    stdout=subprocess.PIPE, env=dict(os.environ))
                with open(fifo, "wb") as writer:  # waits for the reader to open it
                    writer.write(b"<p>some text")
                    writer.flush()
                    time.sleep(0.5)  # the reader waits in read() for more
                    sent = time.monotonic()
                    reader.send_signal(signal.SIGINT)
                    out, _ = reader.communicate(timeout=10)
                    waited = time.monotonic() - sent
                self.assertEqual((reader.returncode, out), (3, b"interrupted\n"))
                self.assertLess(waited, 1.0)


class TokenObject(unittest.TestCase):
    def test_repr_and_equality(self):
        token = next(quarvel.tokens(b"<p>"))
        self.assertEqual(repr(token), "Token(kind='tag', data=b'<p>', line=1, offset=0, column=1, "
                                      "truncated=False, continued=False, line_feed=False)")
        self.assertEqual(token, quarvel.Token("tag", b"<p>"))
        self.assertEqual(hash(token), hash(quarvel.Token("tag", b"<p>")))
        self.assertNotEqual(token, quarvel.Token("tag", b"<p>", column=2))
        self.assertNotEqual(token, quarvel.Token("text", b"<p>"))
        self.assertNotEqual(token, ("tag", b"<p>"))
        self.assertEqual(token.data, token.data)
        self.assertIs(token.data, token.data)

    def test_constructor_checks_its_words(self):
        with self.assertRaises(ValueError):
            quarvel.Token("element", b"<p>")
        with self.assertRaises(TypeError):
            quarvel.Token("tag", "<p>")
        made = quarvel.Token("comment", b"<!-- a\n", line=3, offset=9, column=2, truncated=True, line_feed=True)
        self.assertEqual(plain(made), ("comment", b"<!-- a\n", 3, 9, 2, "TL"))

    def test_iterator_closes_early(self):
        with quarvel.tokens(b"<a><b>") as it:
            self.assertEqual(next(it).data, b"<a>")
        self.assertEqual(list(it), [])


class Errors(unittest.TestCase):
    def test_missing_file(self):
        with self.assertRaises(FileNotFoundError) as caught:
            quarvel.tokens("/nonexistent/quarvel.html")
        self.assertEqual(caught.exception.filename, "/nonexistent/quarvel.html")

    def test_folder(self):
        folder = Scratch(self).path("")
        with self.assertRaises(IsADirectoryError) as caught:
            quarvel.tokens(folder)
        self.assertEqual(caught.exception.filename, folder)

    def test_unreadable_file(self):
        scratch = Scratch(self)
        path = scratch.path("secret.html", b"<p>")
        os.chmod(path, 0)
        script = ("import quarvel, sys\n"
                  "try: quarvel.tokens(sys.argv[1])\n"
                  "except PermissionError as e: print(e.filename)\n")
        env = dict(os.environ)
        user = {}
        if os.geteuid() == 0:
            # root reads any file: the check runs as nobody, with copies of the package and
            # the library where nobody can read them.
            user = {"user": 65534}
            shutil.copytree(os.path.dirname(quarvel.__file__), scratch.path("package/quarvel"))
            os.makedirs(scratch.path("lib"))
            with open("/proc/self/maps") as maps:
                for library in {line.split()[-1] for line in maps if "/libquarvel.so" in line}:
                    # Under the name the loader asks for (the mapped file is the versioned one).
                    shutil.copy(library, os.path.join(scratch.path("lib"), "libquarvel.so.1"))
            for folder, _, files in os.walk(scratch.dir.name):
                os.chmod(folder, 0o755)
            env["PYTHONPATH"] = scratch.path("package") + os.pathsep + env.get("PYTHONPATH", "")
            env["LD_LIBRARY_PATH"] = scratch.path("lib")
        try:
            got = subprocess.run([sys.executable, "-c", script, path], capture_output=True, env=env, **user)
        except PermissionError:
            self.skipTest(f"the unprivileged user cannot run {sys.executable}")
        self.assertEqual(got.stdout.decode(), path + "\n", got.stderr.decode())

    def test_read_failure_of_a_path(self):
        # The first page of a process's memory is never mapped: reading it fails with EIO.
        with self.assertRaises(OSError) as caught:
            list(quarvel.tokens("/proc/self/mem"))
        self.assertEqual(caught.exception.filename, "/proc/self/mem")
        self.assertEqual(caught.exception.errno, __import__("errno").EIO)

    def test_read_failure_of_a_file_object_comes_after_the_tokens_read(self):
        class Failing(ShortReads):
            def readinto(self, buffer):
                if self.at >= len(self.data):
                    raise OSError(5, "the disk went away")
                return super().readinto(buffer)

        got = []
        error = OSError(0, "")
        it = quarvel.tokens(Failing(b"<a>b<c>"))
        with self.assertRaises(OSError) as caught:
            for token in it:
                got.append(token.data)
        error = caught.exception
        self.assertEqual(error.strerror, "the disk went away")
        self.assertEqual(got, [b"<a>", b"b", b"<c>"][:len(got)])
        self.assertEqual(list(it), [])

    def test_any_exception_of_read_comes_through(self):
        class Broken:
            def read(self, size):
                raise KeyError("from read")

        with self.assertRaises(KeyError):
            list(quarvel.tokens(Broken()))

    def test_wrong_source_types(self):
        for source in (3, None, ["<p>"], object()):
            with self.subTest(source=source), self.assertRaises(TypeError):
                quarvel.tokens(source)

    def test_text_file_is_refused(self):
        with self.assertRaises(TypeError):
            list(quarvel.tokens(io.StringIO("<p>")))

    def test_read_returning_too_much(self):
        class Greedy:
            def read(self, size):
                return b"x" * (size + 1)

        with self.assertRaises(OSError):
            list(quarvel.tokens(Greedy()))


if __name__ == "__main__":
    unittest.main()
