# SPDX-License-Identifier: MIT
"""Over real files: listing() equals the program's listing in the three layouts, the
tokens' bytes put together equal what quarvel-join makes of the program's listing, and text()
equals what quarvel-text writes. The files
are those of $QUARVEL_CORPUS (its small/ tree and html-1m.html) when it is set, else the
repository's test pages and samples."""
import glob
import os
import subprocess
import unittest
import warnings

import quarvel
from support import JOIN, PROGRAM, TEST_DATA, TEXT


def corpus_files():
    corpus = os.environ.get("QUARVEL_CORPUS")
    if corpus:
        small = sorted(glob.glob(os.path.join(corpus, "small", "**", "*"), recursive=True))
        files = [f for f in small if os.path.isfile(f)][:int(os.environ.get("QUARVEL_CORPUS_FILES", "400"))]
        return files + [os.path.join(corpus, "html-1m.html")]
    samples = os.environ.get("QUARVEL_SAMPLES", os.path.join(TEST_DATA, "..", "..", "samples"))
    return sorted(glob.glob(os.path.join(TEST_DATA, "*.html")) + glob.glob(os.path.join(samples, "*")))


class Corpus(unittest.TestCase):
    def test_listings_and_joined_tokens(self):
        files = corpus_files()
        self.assertTrue(files)
        layouts = (([], {}), (["-v"], {"verbose": True}), (["-n"], {"numbered": True}))
        for path in files:
            for options, words in layouts:
                with self.subTest(path=path, options=options):
                    want = subprocess.run([PROGRAM, *options, path], capture_output=True).stdout
                    with warnings.catch_warnings():
                        warnings.simplefilter("ignore", quarvel.DataWarning)
                        self.assertEqual(quarvel.listing(path, **words), want)
            with self.subTest(path=path, join=True):
                listing = subprocess.run([PROGRAM, "-v", path], capture_output=True, check=True).stdout
                joined = subprocess.run([JOIN], input=listing, capture_output=True, check=True).stdout
                # The listing writes zero bytes as blanks; the tokens keep them raw.
                tokens = b"".join(t.data for t in quarvel.tokens(path)).replace(b"\0", b" ")
                self.assertEqual(tokens, joined)

    def test_text_equals_the_program(self):
        for path in corpus_files():
            with self.subTest(path=path):
                self.assertEqual(quarvel.text(path), subprocess.run([TEXT, path], capture_output=True, check=True).stdout)


if __name__ == "__main__":
    unittest.main()
