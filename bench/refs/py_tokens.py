#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Lists the tokens of an HTML (or XML) file with Python's html.parser, one line per token,
in the terse layout: "1000:" tags, "2000:" text, "3000:" comments, "4000:" declarations and
processing instructions. Line feeds inside a token are written as blanks.

Usage: py_tokens.py FILE|-"""
import sys
from html.parser import HTMLParser


class TokenPrinter(HTMLParser):
    def __init__(self, out):
        super().__init__(convert_charrefs=False)
        self.w = out.write

    def handle_starttag(self, tag, attrs):
        self.w('1000:' + self.get_starttag_text().replace('\n', ' ') + '\n')

    handle_startendtag = handle_starttag

    def handle_endtag(self, tag):
        self.w('1000:</' + tag + '>\n')

    def handle_data(self, data):
        self.w('2000:' + data.replace('\n', ' ') + '\n')

    def handle_entityref(self, name):
        self.w('2000:&' + name + ';\n')

    def handle_charref(self, name):
        self.w('2000:&#' + name + ';\n')

    def handle_comment(self, data):
        self.w('3000:<!--' + data.replace('\n', ' ') + '-->\n')

    def handle_decl(self, decl):
        self.w('4000:<!' + decl.replace('\n', ' ') + '>\n')

    def handle_pi(self, data):
        self.w('4000:<?' + data.replace('\n', ' ') + '>\n')

    def unknown_decl(self, data):
        self.w('4000:<![' + data.replace('\n', ' ') + ']>\n')


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = open(sys.stdout.fileno(), 'w', encoding='utf-8', errors='surrogateescape',
               buffering=1 << 16, closefd=False)
    name = sys.argv[1]
    src = sys.stdin.buffer if name == '-' else open(name, 'rb')
    parser = TokenPrinter(out)
    while True:
        chunk = src.read(1 << 16)
        if not chunk:
            break
        parser.feed(chunk.decode('utf-8', errors='surrogateescape'))
    parser.close()
    out.flush()


if __name__ == '__main__':
    main()
