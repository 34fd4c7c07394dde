#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Helpers of make_corpus.sh: assembles the XML corpus and writes the adversarial inputs.

  corpus_tools.py xml OUT TARGET_BYTES < list-of-files
      Joins real XML files into one well-formed document of about TARGET_BYTES: each file's
      BOM, XML declaration and document type declaration are taken off, the files whose rest
      is not well formed on its own (it may need entities of a removed DTD) or that are not
      UTF-8 are left out, and the rest go, in the order given, inside one <corpus> element.
  corpus_tools.py adversarial KIND OUT BYTES
      Writes about BYTES of one adversarial shape (see SHAPES below).
"""
import re
import sys
import xml.parsers.expat

DECL = re.compile(rb'\A(?:\xef\xbb\xbf)?\s*(?:<\?xml[^>]*\?>)?', re.S)
ENCODING = re.compile(rb'encoding\s*=\s*["\']([^"\']*)["\']')


def strip_prolog(data):
    """Returns the document without BOM, XML declaration and DOCTYPE, or None if not UTF-8."""
    m = DECL.match(data)
    decl = data[:m.end()]
    enc = ENCODING.search(decl)
    if enc and enc.group(1).lower() not in (b'utf-8', b'utf8', b'ascii', b'us-ascii'):
        return None
    rest = data[m.end():]
    # Comments and PIs may stand before the DOCTYPE; find it and drop it with its subset.
    d = rest.find(b'<!DOCTYPE')
    if d >= 0:
        head = rest[:d]
        if b'<' in re.sub(rb'<!--.*?-->|<\?.*?\?>', b'', head, flags=re.S):
            return rest  # the DOCTYPE text is inside the document, leave it alone
        i = d + len(b'<!DOCTYPE')
        depth = 0
        quote = None
        while i < len(rest):
            c = rest[i:i + 1]
            if quote:
                if c == quote:
                    quote = None
            elif c in (b'"', b"'"):
                quote = c
            elif c == b'[':
                depth += 1
            elif c == b']':
                depth -= 1
            elif c == b'>' and depth == 0:
                break
            i += 1
        rest = head + rest[i + 1:]
    return rest


def well_formed(body):
    p = xml.parsers.expat.ParserCreate('UTF-8')
    try:
        p.Parse(b'<corpus>' + body + b'</corpus>', True)
        return True
    except xml.parsers.expat.ExpatError:
        return False


def make_xml(out, target):
    target = int(target)
    total = kept = skipped = 0
    with open(out, 'wb') as f:
        f.write(b'<?xml version="1.0" encoding="UTF-8"?>\n<corpus>\n')
        for name in sys.stdin.read().splitlines():
            if total >= target:
                break
            try:
                with open(name, 'rb') as g:
                    data = g.read()
            except OSError:
                continue
            body = strip_prolog(data)
            if body is None or not well_formed(body):
                skipped += 1
                continue
            f.write(body)
            if not body.endswith(b'\n'):
                f.write(b'\n')
            total += len(body) + 1
            kept += 1
        f.write(b'</corpus>\n')
    print(f'xml: {kept} files joined, {skipped} left out', file=sys.stderr)


def words(n):
    base = b'lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor '
    return (base * (n // len(base) + 1))[:n]


def unit_quote_blanks():
    # A tag whose attribute value opens a double quote and then runs on in blanks and words,
    # far past the length at which a long tag is cut.
    body = b''.join(b' ' * 40 + w + b'   ' for w in words(6000).split(b' ') if w)
    return b'<a b="' + body + b'">\n'


def unit_directives():
    # A tag of many "<!--#" directives, each closed by its own "-->".
    return b'<a href=' + b''.join(b'<!--#echo var="v%d" -->' % i for i in range(150)) + b'>x\n'


SHAPES = {
    'quote_blanks': unit_quote_blanks,
    'directives': unit_directives,
}


def make_adversarial(kind, out, size):
    size = int(size)
    with open(out, 'wb') as f:
        if kind == 'long_line':   # one line, no '<' in it
            chunk = words(1 << 20)
            left = size - 1
            while left > 0:
                f.write(chunk[:left])
                left -= len(chunk)
            f.write(b'\n')
        elif kind == 'zeros':
            chunk = bytes(1 << 20)
            for _ in range(size // len(chunk)):
                f.write(chunk)
            f.write(bytes(size % len(chunk)))
        elif kind == 'line_feeds':
            chunk = b'\n' * (1 << 20)
            for _ in range(size // len(chunk)):
                f.write(chunk)
            f.write(b'\n' * (size % len(chunk)))
        elif kind == 'open_comment':  # "<!--" never closed, many lines, some '>' and '-'
            f.write(b'<!-- this comment is never closed\n')
            line = b'  a line of the comment - with a dash, a > sign and -- two dashes > \n'
            block = line * ((1 << 20) // len(line))
            written = 0
            while written < size:
                f.write(block)
                written += len(block)
        else:
            unit = SHAPES[kind]()
            block = unit * max(1, (1 << 20) // len(unit))
            written = 0
            while written < size:
                f.write(block)
                written += len(block)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == 'xml':
        make_xml(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 5 and sys.argv[1] == 'adversarial':
        make_adversarial(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
