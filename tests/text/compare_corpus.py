#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The words of quarvel-text against those of a page's text read from html5lib's tree.

For each page of a folder (by default $QUARVEL_CORPUS/small), the words quarvel-text writes
are compared with the words of the same text taken from the DOM tree that html5lib builds
(scripting on, as a reader's browser has it), walked by the rules quarvel-text follows:
hidden elements left out, blocks, rows, cells and br parting words, inline elements not.
Words are the runs between the page's blanks (space, tab, LF, FF, CR), so U+00A0 joins.
Per page the score is difflib's ratio over the two word sequences; the run passes when the
mean is at least --mean and at least --share of the pages score at least --page.

The page is handed to html5lib as UTF-8 whose invalid bytes stand for themselves (surrogate
escapes), and its text made bytes again the same way, so words compare byte for byte, in
any character set.

usage: compare_corpus.py QUARVEL_TEXT [--corpus DIR] [--limit N] [--jobs N] [--worst N]
"""
import argparse
import difflib
import multiprocessing
import os
import re
import subprocess
import sys

import html5lib

HIDDEN = {"title", "script", "style", "template", "noscript", "iframe", "noembed", "noframes"}
BLOCKS = {
    "address", "article", "aside", "blockquote", "body", "caption", "center", "dd", "details",
    "dialog", "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form",
    "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "html", "legend",
    "li", "listing", "main", "menu", "nav", "ol", "optgroup", "option", "p", "plaintext", "pre",
    "section", "summary", "table", "tbody", "tfoot", "thead", "tr", "ul", "xmp", "textarea",
    "br",
}
CELLS = {"td", "th"}
BLANKS = re.compile(rb"[ \t\n\f\r]+")


def local_name(tag):
    return tag.rsplit("}", 1)[-1].lower() if isinstance(tag, str) else None


def tree_text(element, out):
    """Appends the text of `element` and what it holds to `out`, a list of strings."""
    name = local_name(element.tag)
    if name is None or name in HIDDEN:  # a comment, or a hidden element
        return
    parts = name in BLOCKS or name in CELLS
    if parts:
        out.append("\n")
    if element.text:
        out.append(element.text)
    for child in element:
        tree_text(child, out)
        if child.tail:
            out.append(child.tail)
    if parts:
        out.append("\n")


def words(text):
    return [w for w in BLANKS.split(text) if w]


def reference_words(page):
    with open(page, "rb") as f:
        source = f.read().decode("utf-8", "surrogateescape")
    document = html5lib.parse(source, treebuilder="etree", namespaceHTMLElements=False, scripting=True)
    out = []
    tree_text(document, out)
    return words("".join(out).encode("utf-8", "surrogateescape"))


def score(job):
    program, page = job
    got = subprocess.run([program, page], stdout=subprocess.PIPE, check=False)
    if got.returncode != 0:
        return page, 0.0, "exit status %d" % got.returncode
    ours = words(got.stdout)
    theirs = reference_words(page)
    if ours == theirs:
        return page, 1.0, ""
    matcher = difflib.SequenceMatcher(None, ours, theirs, autojunk=False)
    ratio = matcher.ratio()
    # The first difference, to show for the worst pages.
    for op, a0, a1, b0, b1 in matcher.get_opcodes():
        if op != "equal":
            note = "%s: ours %r, tree %r" % (op, b" ".join(ours[a0:min(a1, a0 + 8)]), b" ".join(theirs[b0:min(b1, b0 + 8)]))
            break
    return page, ratio, note


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program")
    parser.add_argument("--corpus", default=os.path.join(os.environ.get("QUARVEL_CORPUS", "corpus"), "small"))
    parser.add_argument("--limit", type=int, default=0, help="compare only every k-th page, so that N remain")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument("--worst", type=int, default=10)
    parser.add_argument("--mean", type=float, default=0.995)
    parser.add_argument("--page", type=float, default=0.99)
    parser.add_argument("--share", type=float, default=0.90)
    args = parser.parse_args()

    pages = sorted(os.path.join(d, f) for d, _, fs in os.walk(args.corpus) for f in fs)
    if not pages:
        print("no pages in %s" % args.corpus, file=sys.stderr)
        return 2
    if args.limit and len(pages) > args.limit:
        step = len(pages) / args.limit
        pages = [pages[int(i * step)] for i in range(args.limit)]
    with multiprocessing.Pool(args.jobs) as pool:
        results = pool.map(score, [(args.program, p) for p in pages], chunksize=4)
    ratios = [r for _, r, _ in results]
    mean = sum(ratios) / len(ratios)
    share = sum(r >= args.page for r in ratios) / len(ratios)
    exact = sum(r == 1.0 for r in ratios) / len(ratios)
    print("pages %d, mean ratio %.5f, at least %.2f: %.1f %%, identical words: %.1f %%"
          % (len(ratios), mean, args.page, 100 * share, 100 * exact))
    for page, ratio, note in sorted(results, key=lambda r: r[1])[: args.worst]:
        if ratio < 1.0:
            print("  %.4f %s\n         %s" % (ratio, os.path.relpath(page, args.corpus), note))
    ok = mean >= args.mean and share >= args.share
    print("PASS" if ok else "FAIL: want a mean of at least %.3f and %.0f %% of pages at least %.2f"
          % (args.mean, 100 * args.share, args.page))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
