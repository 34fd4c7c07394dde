#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Lists the start-tag attributes of an HTML file with Python's html.parser, as quarvel-attrs
does: one line per attribute, LINE, ELEMENT, NAME and VALUE separated by tabs (no VALUE for
an attribute without one), with \\, tab, LF, CR and zero bytes escaped. The file is read as
Latin-1, so every byte comes through; html.parser lowercases the names and decodes the
values, which is its way and costs it a little.

Usage: py_attrs.py FILE|-"""
import sys
from html.parser import HTMLParser

ESCAPES = str.maketrans({'\\': '\\\\', '\t': '\\t', '\n': '\\n', '\r': '\\r', '\0': '\\0'})


class AttributePrinter(HTMLParser):
    def __init__(self, out):
        super().__init__(convert_charrefs=True)
        self.w = out.write

    def handle_starttag(self, tag, attrs):
        head = '%d\t%s\t' % (self.getpos()[0], tag.translate(ESCAPES))
        for name, value in attrs:
            if value is None:
                self.w(head + name.translate(ESCAPES) + '\n')
            else:
                self.w(head + name.translate(ESCAPES) + '\t' + value.translate(ESCAPES) + '\n')

    handle_startendtag = handle_starttag


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else '-'
    data = sys.stdin.buffer.read() if path == '-' else open(path, 'rb').read()
    out = open(sys.stdout.fileno(), 'w', encoding='latin-1', errors='replace', newline='\n',
               buffering=1 << 20, closefd=False)
    p = AttributePrinter(out)
    p.feed(data.decode('latin-1'))
    p.close()
    out.flush()


if __name__ == '__main__':
    main()
