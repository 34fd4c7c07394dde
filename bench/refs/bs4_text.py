#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the text of an HTML file with BeautifulSoup's get_text, the way such scripts are
usually written: the page parsed with html.parser (Python's own, no extra package), script
and style removed, then get_text with a line feed between strings. The file is read as
Latin-1, so every byte comes through.

Usage: bs4_text.py FILE"""
import sys

from bs4 import BeautifulSoup


def main():
    with open(sys.argv[1], encoding='latin-1') as f:
        soup = BeautifulSoup(f.read(), 'html.parser')
    for hidden in soup(['script', 'style', 'title', 'template', 'noscript']):
        hidden.decompose()
    sys.stdout.buffer.write(soup.get_text('\n').encode('latin-1', 'replace'))


if __name__ == '__main__':
    main()
