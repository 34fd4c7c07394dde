# SPDX-License-Identifier: MIT
"""What the comparison scripts share: the quarvel module (this checkout's build when it is not
installed), the pieces of a cut token joined, and the report of the differences by kind."""
import collections
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def import_quarvel():
    try:
        import quarvel
    except ImportError:
        sys.path.insert(0, os.path.join(ROOT, 'build', 'bindings', 'python'))
        try:
            import quarvel
        except ImportError:
            sys.exit('no quarvel module: build it (cmake --build build) or set PYTHONPATH to its folder')
    return quarvel


def joined(tokens):
    """The tokens with each cut token's pieces joined, as (kind of the last piece, kind of the
    first, data, first offset, last piece's offset)."""
    out = []
    pieces = []
    for t in tokens:
        pieces.append(t)
        if t.truncated:
            continue
        out.append((t.kind, pieces[0].kind, b''.join(p.data for p in pieces), pieces[0].offset, t.offset))
        pieces = []
    if pieces:
        t = pieces[-1]
        out.append((t.kind, pieces[0].kind, b''.join(p.data for p in pieces), pieces[0].offset, t.offset))
    return out


class Differences:
    """Differences counted by kind, with the first few examples of each."""

    def __init__(self, examples):
        self.count = collections.Counter()
        self.examples = collections.defaultdict(list)
        self.keep = examples

    def add(self, kind, where, detail):
        self.count[kind] += 1
        if len(self.examples[kind]) < self.keep:
            self.examples[kind].append((where, detail))

    def merge(self, other):
        self.count.update(other.count)
        for kind, examples in other.examples.items():
            room = self.keep - len(self.examples[kind])
            self.examples[kind].extend(examples[:max(room, 0)])

    def report(self, out=sys.stdout):
        for kind, n in self.count.most_common():
            print(f'  {n:8d}  {kind}', file=out)
            for where, detail in self.examples[kind]:
                print(f'            {where}: {detail}', file=out)


def percent(part, whole):
    return 100.0 * part / whole if whole else 100.0
