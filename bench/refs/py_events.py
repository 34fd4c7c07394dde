#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Counts the tokens or parser events of an input in one Python process, for the rows that
time the Python module beside the standard library's parsers.

    py_events.py quarvel PACKAGE_DIR FILE        tokens of quarvel.tokens(FILE)
    py_events.py html.parser FILE                start, end, data and comment events
                                                 (convert_charrefs=False)
    py_events.py quarvel-files PACKAGE_DIR LIST  tokens of every file named in LIST
    py_events.py iterparse LIST                  ElementTree.iterparse start, end and comment
                                                 events of every file in LIST, elements cleared
                                                 as it goes, the files it fails on skipped

PACKAGE_DIR holds the package quarvel (build/bindings/python). The count is printed on
standard output; the files iterparse failed on are counted on standard error."""
import os
import sys


def quarvel_module(package_dir):
    sys.path.insert(0, package_dir)
    import quarvel
    return quarvel


def names(list_path):
    with open(list_path, 'rb') as f:
        return [line for line in f.read().split(b'\n') if line]


def count_html_parser(path):
    from html.parser import HTMLParser

    class Counter(HTMLParser):
        events = 0

        def handle_starttag(self, tag, attrs):
            self.events += 1

        def handle_endtag(self, tag):
            self.events += 1

        def handle_data(self, data):
            self.events += 1

        def handle_comment(self, data):
            self.events += 1

    parser = Counter(convert_charrefs=False)
    with open(path, 'rb') as f:
        while True:
            chunk = f.read(1 << 16)
            if not chunk:
                break
            parser.feed(chunk.decode('utf-8', errors='surrogateescape'))
    parser.close()
    return parser.events


def count_iterparse(list_path):
    import xml.etree.ElementTree as ET
    events = failed = 0
    for name in names(list_path):
        try:
            for event, element in ET.iterparse(name, events=('start', 'end', 'comment')):
                events += 1
                if event == 'end':
                    element.clear()
        except ET.ParseError:
            failed += 1
    print(f'iterparse failed on {failed} files', file=sys.stderr)
    return events


def main():
    mode, args = sys.argv[1] if len(sys.argv) > 1 else '', sys.argv[2:]
    if mode == 'quarvel' and len(args) == 2:
        count = sum(1 for _ in quarvel_module(args[0]).tokens(args[1]))
    elif mode == 'quarvel-files' and len(args) == 2:
        tokens = quarvel_module(args[0]).tokens
        # bytes are content to tokens(): the names go as str.
        count = sum(sum(1 for _ in tokens(os.fsdecode(name))) for name in names(args[1]))
    elif mode == 'html.parser' and len(args) == 1:
        count = count_html_parser(args[0])
    elif mode == 'iterparse' and len(args) == 1:
        count = count_iterparse(args[0])
    else:
        sys.exit(__doc__)
    print(count)


if __name__ == '__main__':
    main()
