#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times quarvel.attributes() over every whole start tag of a file, as a Python caller with
tags of its own calls it: the tags are lexed first (quarvel.tokens under RULES), then each is
read ROUNDS times over; prints the tags, their attributes and the best round's time per tag.
Run with PYTHONPATH naming the build whose module is measured (build/bindings/python).

Usage: py_attributes_loop.py FILE [--rules html|xml] [--rounds N] [--decode]"""
import argparse
import time

import quarvel


def start_tags(path, rules):
    return [t.data for t in quarvel.tokens(path, rules=rules)
            if t.kind == 'tag' and not t.truncated and not t.continued and t.data[1:2] not in (b'/', b'!', b'?')]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('file')
    parser.add_argument('--rules', default='html', choices=('html', 'xml'))
    parser.add_argument('--rounds', type=int, default=5)
    parser.add_argument('--decode', action='store_true')
    args = parser.parse_args()
    tags = start_tags(args.file, args.rules)
    attributes, rules, decode = quarvel.attributes, args.rules, args.decode
    best, count = None, 0
    for _ in range(args.rounds):
        start = time.perf_counter()
        count = 0
        for tag in tags:
            count += len(attributes(tag, decode=decode, rules=rules))
        took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    print('%d tags, %d attributes, %.1f ns a tag' % (len(tags), count, best * 1e9 / len(tags)))


if __name__ == '__main__':
    main()
