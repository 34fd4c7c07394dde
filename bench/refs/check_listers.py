#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the two reference listers, ideal_lister.c and avx2_limit_lister.c, against a plain
model of their rules:
  - on random inputs, each lister built with tiny blocks (and for the AVX2 one a tiny output
    block) and a tiny token limit, so that every token crosses block edges and gets cut;
  - with --corpus DIR, on the corpus itself: the AVX2 lister as run.py times it, on the first
    N MB (--mb, default all) of html.html, xml.xml and every adversarial input.
The corpus check uses a second, faster model (one regular expression), which the random inputs
check against the plain one first. Without AVX2 the AVX2 lister is left out, with a message.

Usage: check_listers.py [--cc CC] [--cases N] [--corpus DIR] [--mb N] [--no-random]"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
NO_AVX2 = 3  # avx2_limit_lister's exit status on a CPU without AVX2


def model(data, token_max):
    """The rules, byte by byte."""
    out = []
    i, n = 0, len(data)
    continued, is_tag = False, False
    while i < n:
        j = i
        while j < n and j - i < token_max:
            c = data[j]
            if c == ord('<') and j > i:
                break
            j += 1
            if c in (ord('>'), ord('\n')):
                break
        # token_max bytes with no cut byte among them are cut, unless the input ends there or a
        # tag starts right behind them
        cut = j - i == token_max and data[j - 1] not in b'>\n' and j < n and data[j] != ord('<')
        token = data[i:j]
        if not continued:
            is_tag = token[:1] == b'<'
        lf = token.endswith(b'\n')
        prefix = b'%d%d%d%d:' % (1 if is_tag else 2, cut, continued, lf)
        out.append(prefix + (token[:-1] if lf else token) + b'\n')
        continued = cut
        i = j
    return b''.join(out)


# A whole token: an optional '<' that starts it, bytes that are no cut byte, and the '>' or line
# feed that ends it, if one does. Pieces of token_max bytes are then cut off its front.
TOKEN = re.compile(rb'<?[^<>\n]*[>\n]?')


def fast_model(data, token_max=4095):
    """The same rules by whole tokens, fast enough for the corpus (about 10 MB/s)."""
    out = []
    put = out.append
    for m in TOKEN.finditer(data):
        t = m.group()
        if not t:
            continue
        tag = b'1' if t[0] == 60 else b'2'
        c, k = b'0', 0
        while len(t) - k > token_max:  # by offsets: a token can be the whole 200 MB line
            put(tag + b'1' + c + b'0:' + t[k:k + token_max] + b'\n')
            c, k = b'1', k + token_max
        t = t[k:] if k else t
        put(tag + b'0' + c + (b'1:' + t if t[-1] == 10 else b'0:' + t + b'\n'))
    return b''.join(out)


def first_difference(got, want):
    a, b = got.split(b'\n'), want.split(b'\n')
    for k, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return f'record {k + 1}: got {x[:60]!r}, want {y[:60]!r}'
    return f'{len(a) - 1} records, want {len(b) - 1}'


def build(cc, src, exe, defines, flags=()):
    subprocess.run([cc, '-O2', '-Wall', '-Wextra', *flags, *(f'-D{d}' for d in defines),
                    os.path.join(HERE, src), '-o', exe], check=True)


def has_avx2(exe):
    p = subprocess.run([exe, '-'], input=b'', capture_output=True)
    if p.returncode == NO_AVX2:
        print('avx2_limit_lister: ' + p.stderr.decode(errors='replace').strip() + ': left out')
        return False
    return True


def check_random(cc, tmp, cases):
    builds = []
    for block, tmax in ((7, 13), (16, 5), (65536, 4095), (1, 3)):
        exe = os.path.join(tmp, f'ideal_{block}_{tmax}')
        build(cc, 'ideal_lister.c', exe, (f'BLOCK_BYTES={block}', f'TOKEN_MAX={tmax}'))
        builds.append((exe, tmax))
    avx2 = []
    for block, out, tmax in ((7, 16, 13), (64, 1, 5), (1, 3, 3), (100, 50, 70), (1 << 20, 1 << 20, 4095)):
        exe = os.path.join(tmp, f'avx2_{block}_{out}_{tmax}')
        build(cc, 'avx2_limit_lister.c', exe, (f'BLOCK_BYTES={block}', f'OUT_BYTES={out}', f'TOKEN_MAX={tmax}'))
        avx2.append((exe, tmax))
    if has_avx2(avx2[0][0]):
        builds += avx2
    rng = random.Random(7)
    alphabet = b'<<>>\n\naaaa bc"-!'
    for case in range(cases):
        size = rng.choice((0, 1, 2, 5, 17, 63, 64, 65, 100, 1000, 10000))
        data = bytes(rng.choice(alphabet) for _ in range(size))
        if case % 10 == 0:
            data = b'x' * rng.randint(1, 9000) + data + b'<' + b'y' * rng.randint(1, 9000)
        wants = {}
        for exe, tmax in builds:
            if tmax not in wants:
                wants[tmax] = model(data, tmax)
                if fast_model(data, tmax) != wants[tmax]:
                    sys.exit(f'the fast model differs from the plain one on case {case}: {data[:80]!r}')
            got = subprocess.run([exe, '-'], input=data, capture_output=True, check=True).stdout
            if got != wants[tmax]:
                sys.exit(f'mismatch: {os.path.basename(exe)} on case {case} ({len(data)} bytes): '
                         f'{first_difference(got, wants[tmax])}; input {data[:80]!r}')
    print(f'random inputs: {cases} inputs x {len(builds)} builds agree with the model')


def pieces(data, size=1 << 22):
    """`data` in pieces of about `size` bytes, each ending right after a '>' or a line feed,
    where every token ends and the next starts afresh: the model of the whole is the models
    of the pieces one after the other, and a file of many tokens needs little memory."""
    start, n = 0, len(data)
    while start < n:
        end = min(start + size, n)
        if end < n:
            cut = max(data.rfind(b'>', start, end), data.rfind(b'\n', start, end))
            if cut < 0:  # no end within the piece: up to the next one
                found = [k for k in (data.find(b'>', end), data.find(b'\n', end)) if k >= 0]
                cut = min(found) if found else n - 1
            end = cut + 1
        yield data[start:end]
        start = end


def check_corpus(cc, tmp, corpus, mb):
    exe = os.path.join(tmp, 'avx2_limit_lister')
    build(cc, 'avx2_limit_lister.c', exe, ())
    if not has_avx2(exe):
        return
    adv = os.path.join(corpus, 'adversarial')
    paths = [os.path.join(corpus, n) for n in ('html.html', 'xml.xml')]
    paths += sorted(os.path.join(adv, n) for n in os.listdir(adv) if not n.endswith('.part'))
    total = 0
    listing = os.path.join(tmp, 'listing')
    for path in paths:
        with open(path, 'rb') as f:
            data = f.read(int(mb * 10**6) if mb else -1)
        with open(listing, 'wb') as out:
            subprocess.run([exe, '-'], input=data, stdout=out, check=True)
        with open(listing, 'rb') as got:
            for k, piece in enumerate(pieces(data)):
                want = fast_model(piece)
                have = got.read(len(want))
                if have != want:
                    sys.exit(f'mismatch: avx2_limit_lister on {path}, in the piece {k} of 4 MB: '
                             f'{first_difference(have, want)}')
            if got.read(1):
                sys.exit(f'mismatch: avx2_limit_lister on {path}: more records than the model')
        total += len(data)
    print(f'corpus: avx2_limit_lister agrees with the model on {len(paths)} files, {total / 1e6:.1f} MB')


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--cc', default=os.environ.get('CC', 'cc'))
    ap.add_argument('--cases', type=int, default=400, help='random inputs (default 400)')
    ap.add_argument('--corpus', help='also check the AVX2 lister on this corpus')
    ap.add_argument('--mb', type=float, default=0, help='check the first N MB of each corpus file (0: all)')
    ap.add_argument('--no-random', action='store_true', help='leave out the random inputs')
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        if not args.no_random:
            check_random(args.cc, tmp, args.cases)
        if args.corpus:
            check_corpus(args.cc, tmp, args.corpus, args.mb)


if __name__ == '__main__':
    main()
