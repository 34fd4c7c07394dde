# SPDX-License-Identifier: MIT
"""The comparisons of bench/ run as tests: the HTML rules against html5lib over the corpus's
pages, the XML rules against expat over the XML files the corpus is made of, and both over
random markup. Each is skipped, saying why, when its peer is missing, and the corpus ones
when $QUARVEL_CORPUS is not set; $QUARVEL_CORPUS_FILES (default 400) pages are compared, as
in test_corpus (0: all of them), and under the sanitizers the first 400 XML files."""
import contextlib
import importlib.util
import io
import os
import shutil
import sys
import unittest

BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "bench")
sys.path.insert(0, BENCH)
CORPUS = os.environ.get("QUARVEL_CORPUS")


def run_script(name, *args):
    """Runs bench/NAME.py's main with `args`; its status and what it printed."""
    module = __import__(name)
    out = io.StringIO()
    saved = sys.argv
    sys.argv = [name, *args]
    try:
        with contextlib.redirect_stdout(out):
            status = module.main()
    finally:
        sys.argv = saved
    return status, out.getvalue()


# Debian's python3-html5lib is pure Python: a Python of its own (a venv, pyenv) can take it
# from there when it has no html5lib of its own.
SYSTEM_PACKAGES = "/usr/lib/python3/dist-packages"


def need_html5lib(test):
    if importlib.util.find_spec("html5lib") is None and os.path.isdir(os.path.join(SYSTEM_PACKAGES, "html5lib")):
        sys.path.append(SYSTEM_PACKAGES)
    if importlib.util.find_spec("html5lib") is None:
        test.skipTest(f"html5lib is not installed for {sys.executable} (Debian: python3-html5lib)")


def need_expat(test):
    if not os.path.exists("/usr/include/expat.h"):
        test.skipTest("no expat headers (Debian: libexpat1-dev)")


@unittest.skipUnless(CORPUS, "no corpus: set QUARVEL_CORPUS (bench/make_corpus.sh makes one)")
class Html5lib(unittest.TestCase):
    def test_html_rules_agree_with_html5lib(self):
        need_html5lib(self)
        if not os.path.isdir(os.path.join(CORPUS, "small")):
            self.skipTest(f"no small/ tree in {CORPUS}")
        files = os.environ.get("QUARVEL_CORPUS_FILES", "400")
        status, out = run_script("compare_html5lib", *(["--files", files] if files != "0" else []), "--jobs", "4")
        print(out)
        self.assertEqual(status, 0, out)


@unittest.skipUnless(CORPUS, "no corpus: set QUARVEL_CORPUS (bench/make_corpus.sh makes one)")
class Expat(unittest.TestCase):
    def test_xml_rules_agree_with_expat(self):
        import compare_expat
        if not shutil.which("dpkg") or not compare_expat.package_files():
            self.skipTest("the XML packages of bench/make_corpus.sh are not installed")
        need_expat(self)
        # Under the sanitizers the module is some ten times slower: the first files only.
        status, out = run_script("compare_expat", *(["--files", "400"] if os.environ.get("QUARVEL_SANITIZED") else []))
        print(out)
        self.assertEqual(status, 0, out)


class RandomMarkup(unittest.TestCase):
    def test_html_rules_agree_with_html5lib(self):
        need_html5lib(self)
        status, out = run_script("compare_html5lib", "--random", "3000", "--jobs", "4", "--min-pages", "100",
                                 "--min-tokens", "100")
        print(out)
        self.assertEqual(status, 0, out)

    def test_xml_rules_agree_with_expat(self):
        need_expat(self)
        status, out = run_script("compare_expat", "--random", "1000", "--min", "100")
        print(out)
        self.assertEqual(status, 0, out)


if __name__ == "__main__":
    unittest.main()
