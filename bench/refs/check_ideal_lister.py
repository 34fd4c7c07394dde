#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks ideal_lister.c against a plain model of its rules on random inputs, built with tiny
blocks and a tiny token limit so that every token crosses block boundaries and gets cut.

Usage: check_ideal_lister.py [CC]"""
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def model(data, token_max):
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


def main():
    cc = sys.argv[1] if len(sys.argv) > 1 else 'cc'
    rng = random.Random(7)
    with tempfile.TemporaryDirectory() as tmp:
        builds = []
        for block, tmax in ((7, 13), (16, 5), (65536, 4095), (1, 3)):
            exe = os.path.join(tmp, f'lister_{block}_{tmax}')
            subprocess.run([cc, '-O2', f'-DBLOCK_BYTES={block}', f'-DTOKEN_MAX={tmax}',
                            os.path.join(HERE, 'ideal_lister.c'), '-o', exe], check=True)
            builds.append((exe, tmax))
        alphabet = b'<<>>\n\naaaa bc"-!'
        for case in range(400):
            size = rng.choice((0, 1, 2, 5, 17, 100, 1000, 10000))
            data = bytes(rng.choice(alphabet) for _ in range(size))
            if case % 10 == 0:
                data = b'x' * rng.randint(1, 9000) + data + b'<' + b'y' * rng.randint(1, 9000)
            for exe, tmax in builds:
                got = subprocess.run([exe, '-'], input=data, capture_output=True, check=True).stdout
                want = model(data, tmax)
                if got != want:
                    sys.exit(f'mismatch: {exe} on case {case} ({len(data)} bytes): {data[:80]!r}')
    print('ideal_lister: 400 inputs x 4 builds agree with the model')


if __name__ == '__main__':
    main()
