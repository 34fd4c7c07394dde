#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks Quarvel's XML rules against expat, file by file.

    bench/compare_expat.py [--expat-spans PATH] [--files N] [--show N] [--min PERCENT]
                           [--random N [--seed S] | FILE_OR_FOLDER...]

With no FILE, the XML files that bench/make_corpus.sh reads: the regular .xml and .xsl files
of its XML packages, as installed; with --random, N random well-formed documents (quotes
holding '>' and the other quote, CDATA sections holding ']]' and '>', comments, PIs, DOCTYPEs
with literals, comments and PIs in their internal subset, every kind of line end, tokens long
enough to be cut), written to a temporary folder. For each file that expat finds well formed, every tag,
comment, processing instruction, CDATA section and DOCTYPE that expat reports (its first and
last byte from XML_GetCurrentByteIndex and XML_GetCurrentByteCount, through
bench/refs/expat_spans.c) must be one Quarvel token under the XML rules, its pieces joined,
with the same first and last byte and the same kind (tag, or comment); and Quarvel must have
no tag or comment token that expat does not report. Prints the files and markup compared, the
share of files that agree, and the differences by kind with up to N examples each. Exit
status 0 when at least PERCENT (default 99.9) of the well-formed files agree, 1 otherwise.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

from compare_support import HERE, ROOT, Differences, import_quarvel, joined, percent

PACKAGES = ['docbook-xsl', 'docbook-xsl-ns', 'docbook-xml', 'docbook5-xml', 'shared-mime-info', 'unicode-cldr-core']


def package_files():
    files = []
    for package in PACKAGES:
        listed = subprocess.run(['dpkg', '-L', package], capture_output=True, text=True).stdout.splitlines()
        files += sorted(f for f in listed if f.endswith(('.xml', '.xsl')) and os.path.isfile(f) and not os.path.islink(f))
    return files


class RandomDocument:
    """Random well-formed XML (mostly: a rare one that is not is left out as any other)."""

    def __init__(self, seed):
        self.r = random.Random(seed)

    def pick(self, *choices):
        return self.r.choice(choices)

    def some(self, pieces, most):
        return ''.join(self.r.choice(pieces) for _ in range(self.r.randint(0, most)))

    def long(self, piece):
        return piece * self.pick(1, 10, 3000)

    def value(self):
        quote = self.pick('"', "'")
        other = '"' if quote == "'" else "'"
        return quote + self.some(['a', '>', other, ' ', '\n', '\r\n', '&lt;', '/', '?', '-->', ']]>', self.long('v ')], 5) + quote

    def element(self, depth):
        name = self.pick('a', 'b:c', 'd')
        attributes = ''.join(self.pick(' ', '\n', '\t', '\r\n') + f'x{i}' + self.pick('=', ' = ', '\n=\n') + self.value()
                             for i in range(self.r.randint(0, 3)))
        if depth > 3 or self.r.random() < 0.3:
            return f'<{name}{attributes}{self.pick("", " ", chr(10))}/>'
        inner = ''.join(self.pick(self.text, lambda: self.element(depth + 1), self.comment, self.pi, self.cdata)()
                        for _ in range(self.r.randint(0, 5)))
        return f'<{name}{attributes}>{inner}</{name}{self.pick("", " ", chr(10))}>'

    def text(self):
        return self.pick('x', ' ', '\n', '\r\n', '\r', '&amp;', '&gt;', ']]', ']]&gt;', '>', self.long('y'), self.long(' '))

    def comment(self):
        body = self.some(['a', '-', '>', ' ', '\n', '- ', '<', self.long('c')], 6)
        return '<!--' + body.replace('--', '-x-').rstrip('-') + '-->'

    def pi(self):
        return '<?p' + self.pick('', ' ' + self.some(['a', '>', '?', ' ', '\n', "'", '"'], 6)).replace('?>', '? >') + '?>'

    def cdata(self):
        return '<![CDATA[' + self.some(['a', ']', ']]', '>', '<', '\n', '<![CDATA[', self.long('z')], 6).replace(']]>', ']] >') + ']]>'

    def doctype(self):
        subset = self.some(['<!ENTITY e "x>y">', "<!ENTITY f 'a]b'>", '<!-- c > ] -->', '<?q a>b?>', '<!ELEMENT a ANY>',
                            '<!ATTLIST a x CDATA "1>2">', '\n', ' '], 5)
        return ('<!DOCTYPE a' + self.pick('', ' SYSTEM "a>b"', " PUBLIC 'p' \"s]\"") + self.pick(' [' + subset + ']', '')
                + self.pick('', ' ') + '>')

    def document(self):
        return (self.pick('', '<?xml version="1.0"?>', '<?xml version="1.0"?>\r\n') + self.pick('', self.comment(), self.pi())
                + self.pick('', self.doctype(), self.doctype() + '\n') + self.element(0) + self.pick('', '\n', self.comment()))


def random_files(folder, count, seed):
    maker = RandomDocument(seed)
    files = []
    for i in range(count):
        files.append(os.path.join(folder, f'random-{seed}-{i}.xml'))
        with open(files[-1], 'w', encoding='utf-8', newline='') as f:
            f.write(maker.document())
    return files


def expand(names):
    files = []
    for name in names:
        if os.path.isdir(name):
            for folder, _, inside in sorted(os.walk(name)):
                files += [os.path.join(folder, f) for f in sorted(inside) if f.endswith(('.xml', '.xsl'))]
        else:
            files.append(name)
    return files


def spans_program(given):
    if given:
        return given
    program = os.path.join(ROOT, 'build', 'bench-refs', 'expat_spans')
    source = os.path.join(HERE, 'refs', 'expat_spans.c')
    if not os.path.exists(program) or os.path.getmtime(program) < os.path.getmtime(source):
        os.makedirs(os.path.dirname(program), exist_ok=True)
        # Built under a name of its own and renamed, so that runs side by side never start a
        # half-written program.
        building = f'{program}.{os.getpid()}'
        subprocess.run([os.environ.get('CC', 'cc'), '-O2', '-Wall', '-Wextra', source, '-lexpat', '-o', building],
                       check=True)
        os.replace(building, program)
    return program


def expat_spans(program, files):
    """{file: set of (kind, first, last)} for the well-formed files, and {file: error} for the others."""
    spans, errors = {}, {}
    for start in range(0, len(files), 200):
        out = subprocess.run([program] + files[start:start + 200], capture_output=True, check=True).stdout
        current = None
        for line in out.decode('utf-8', 'surrogateescape').splitlines():
            fields = line.split('\t')
            if fields[0] == 'file':
                current = fields[1]
                if fields[2] == 'ok':
                    spans[current] = set()
                else:
                    errors[current] = fields[2]
            else:
                spans[current].add((fields[0], int(fields[1]), int(fields[2])))
    return spans, errors


def markup_kind(data):
    for start, kind in ((b'<!--', 'comment'), (b'<![CDATA[', 'CDATA section'), (b'<!DOCTYPE', 'DOCTYPE'),
                        (b'<?', 'processing instruction'), (b'</', 'end tag'), (b'<', 'start tag')):
        if data.startswith(start):
            return kind
    return 'text'


def quarvel_spans(quarvel, path):
    """{(kind, first, last): data} of the file's tag and comment tokens under the XML rules."""
    tokens = joined(quarvel.tokens(path, rules='xml'))
    size = os.path.getsize(path)
    spans = {}
    for i, (kind, _, data, first, _) in enumerate(tokens):
        last = (tokens[i + 1][3] if i + 1 < len(tokens) else size) - 1
        if kind != 'text':
            spans[(kind, first, last)] = data
    return spans


def show(data, most=70):
    text = repr(data[:most])[2:-1]
    return text + ('...' if len(data) > most else '')


def compare_file(quarvel, path, expected, differences, notes):
    """Whether the file agrees, and the markup compared; each difference counted by its kind."""
    got = quarvel_spans(quarvel, path)
    with open(path, 'rb') as f:
        data = f.read()
    # Markup in the replacement text of an internal entity is reported at the reference
    # (`&lf;` for <xsl:text>...</xsl:text>): it is not in the file's bytes.
    expanded = {s for s in expected if data[s[1]:s[1] + 1] != b'<'}
    for _, first, last in expanded:
        notes.add('markup from an entity reference, left out', f'{path}@{first}', show(data[first:last + 1]))
    expected = expected - expanded
    agree = True
    for kind, first, last in sorted(expected - got.keys(), key=lambda s: s[1]):
        agree = False
        piece = data[first:last + 1]
        differences.add(f'expat {markup_kind(piece)} not one Quarvel {kind} token', f'{path}@{first}', show(piece))
    for span in sorted(got.keys() - expected, key=lambda s: s[1]):
        agree = False
        differences.add(f'Quarvel {span[0]} token that expat does not report ({markup_kind(got[span])})',
                        f'{path}@{span[1]}', show(got[span]))
    return agree, len(expected)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--expat-spans', help='the built bench/refs/expat_spans.c (default: built into build/bench-refs)')
    parser.add_argument('--files', type=int, help='compare only the first N files')
    parser.add_argument('--show', type=int, default=3, help='examples per kind of difference')
    parser.add_argument('--min', type=float, default=99.9, help='share of well-formed files that must agree')
    parser.add_argument('--random', type=int, metavar='N', help='N random documents')
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('names', nargs='*')
    args = parser.parse_args()
    quarvel = import_quarvel()
    with tempfile.TemporaryDirectory() as folder:
        if args.random:
            files = random_files(folder, args.random, args.seed)
        else:
            files = (expand(args.names) if args.names else package_files())[:args.files]
        if not files:
            sys.exit('no XML files')
        return compare(quarvel, files, args)


def compare(quarvel, files, args):
    spans, errors = expat_spans(spans_program(args.expat_spans), files)
    differences, notes = Differences(args.show), Differences(args.show)
    agreeing = markup = 0
    for path in files:
        if path in spans:
            agree, count = compare_file(quarvel, path, spans[path], differences, notes)
            agreeing += agree
            markup += count
    well_formed = len(spans)
    print(f'files: {len(files)}, well formed: {well_formed}, not well formed (left out): {len(errors)}')
    print(f'markup expat reports: {markup}; differences: {sum(differences.count.values())}')
    print(f'files that agree: {agreeing} of {well_formed} ({percent(agreeing, well_formed):.3f} %)')
    differences.report()
    notes.report()
    return 0 if percent(agreeing, well_formed) >= args.min else 1


if __name__ == '__main__':
    sys.exit(main())
