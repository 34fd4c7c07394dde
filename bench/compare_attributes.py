#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks quarvel-attrs against Python's html.parser on real pages.

    bench/compare_attributes.py [--quarvel-attrs PATH] [--show N] FILE_OR_FOLDER...

For every start-tag attribute that html.parser reports (its names lowercased, its value with
each line end as a blank), quarvel-attrs must list the same one: same file, same element and
name (lowercased as html.parser does) and a raw value that html.unescape turns into the same
text (on both sides, a line end in a value, written or given by a reference, counts as a
blank). Bytes are read as Latin-1 on both sides, so no byte is lost to a character set.
Prints the share found and, grouped by a guess at the reason, up to N of the ones missed.
Exit status 0 when every attribute was found, 1 otherwise.
"""
import argparse
import collections
import functools
import html
import html.parser
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


class Collector(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.found = []

    def handle_starttag(self, tag, attrs):
        line = self.getpos()[0]
        for name, value in attrs:
            self.found.append((tag, name, blanks_for_line_ends(value), line))

    handle_startendtag = handle_starttag


def parser_attributes(path):
    with open(path, 'rb') as f:
        text = f.read().decode('latin-1')
    p = Collector()
    p.feed(text)
    p.close()
    return p.found


UNESCAPE = {'\\\\': '\\', '\\t': '\t', '\\n': '\n', '\\r': '\r', '\\0': '\0'}


def unescape_field(s):
    return re.sub(r'\\[\\tnr0]', lambda m: UNESCAPE[m.group(0)], s)


def quarvel_attributes(program, paths):
    """Every attribute quarvel-attrs lists, by file: (element, name, value or None, line)."""
    by_file = collections.defaultdict(list)
    for start in range(0, len(paths), 500):
        chunk = paths[start:start + 500]
        # /dev/null first, so that every line begins with its file's name.
        out = subprocess.run([program, '--', '/dev/null'] + chunk, stdout=subprocess.PIPE, check=True).stdout
        for raw in out.split(b'\n'):
            if not raw:
                continue
            fields = raw.decode('latin-1').split('\t')
            name = unescape_field(fields[0])
            value = unescape_field(fields[4]) if len(fields) > 4 else None
            by_file[name].append((unescape_field(fields[2]), unescape_field(fields[3]), value, int(fields[1])))
    return by_file


def blanks_for_line_ends(value):
    return None if value is None else re.sub(r'\r\n|\r|\n', ' ', value)


def key_of(element, name, value):
    # As html.parser reports it: names lowercased, values unescaped (an empty one for "b="),
    # and a line end that a reference such as "&#10;" gives made a blank, as html.parser's are.
    return (element.lower(), name.lower(), None if value is None else blanks_for_line_ends(html.unescape(value)))


@functools.lru_cache(maxsize=4)
def lines_of(path):
    with open(path, 'rb') as f:
        return f.read().decode('latin-1').split('\n')


def guess_reason(path, line):
    lines = lines_of(path)
    text = lines[line - 1] if 0 < line <= len(lines) else ''
    return text.strip()[:160]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--quarvel-attrs', default=os.path.join(ROOT, 'build', 'quarvel-attrs'))
    ap.add_argument('--show', type=int, default=12)
    ap.add_argument('inputs', nargs='+')
    args = ap.parse_args()
    paths = []
    for item in args.inputs:
        if os.path.isdir(item):
            for folder, _, files in os.walk(item):
                paths += [os.path.join(folder, f) for f in files if f.endswith(('.html', '.htm', '.xhtml'))]
        else:
            paths.append(item)
    paths.sort()
    ours = quarvel_attributes(args.quarvel_attrs, paths)
    total = found = same_line = extra = 0
    missed = []
    for path in paths:
        listed = collections.Counter(key_of(e, n, v) for e, n, v, _ in ours.get(path, []))
        on_line = collections.Counter((key_of(e, n, v), line) for e, n, v, line in ours.get(path, []))
        for tag, name, value, line in parser_attributes(path):
            total += 1
            k = (tag, name, value)
            if listed[k] > 0:
                listed[k] -= 1
                found += 1
                if on_line[k, line] > 0:
                    on_line[k, line] -= 1
                    same_line += 1
            else:
                missed.append((path, line, tag, name, value))
        # Listed by quarvel-attrs only: tags inside script and style text, which html.parser
        # reads as text, and the pieces of a quoted '>' that html.parser keeps in its tag.
        extra += sum(listed.values())
    share = 100.0 * found / total if total else 100.0
    print(f'{len(paths)} files: html.parser reports {total} start-tag attributes; '
          f'quarvel-attrs lists {found} of them ({share:.4f} %), {same_line} on the same line; '
          f'{len(missed)} missed; {extra} more listed by quarvel-attrs alone')
    for path, line, tag, name, value in missed[:args.show]:
        print(f'  {path}:{line}: <{tag}> {name}={value!r}')
        print(f'      {guess_reason(path, line)!r}')
    return 0 if not missed else 1


if __name__ == '__main__':
    sys.exit(main())
