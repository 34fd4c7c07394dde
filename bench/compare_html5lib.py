#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks Quarvel's HTML rules against html5lib's tokenizer, page by page.

    bench/compare_html5lib.py [--files N] [--jobs N] [--show N] [--min-pages P] [--min-tokens P]
                              [--packages | --random N [--seed S] | FILE_OR_FOLDER...]

With no FILE, the pages of the corpus's small/ tree ($QUARVEL_CORPUS, else corpus/); with
--packages every page of the packages that bench/make_corpus.sh reads its HTML from; with
--random, N pages of random markup (tags, quotes, references, comments, bogus comments,
DOCTYPEs, raw-text elements, zero bytes, line ends, long tokens; no svg or math, whose end
html5lib's tree builder decides). Each page
is read by html5lib's HTMLParser, whose tree builder switches its tokenizer's content model as
a browser does; the tokens the tokenizer hands the tree builder are compared with Quarvel's
tokens under the HTML rules, read back as those tokens:

- the pieces of a cut token joined;
- text merged, with its character references decoded as in text (not in the bodies of
  script, style and the other raw-text elements);
- a tag that starts with <!D is a DOCTYPE (name, public and system identifier), <![CDATA[ a
  CDATA section (its content is text), </x an end tag (its name), <x a start tag (its name
  and its attributes through the attribute reader under the HTML rules, decoded, names
  lowercased, the first of duplicates kept);
- a comment with its data; the comment tokens that stand for what html5lib drops (</>, and a
  tag left open at the end of the input) left out.

The page's bytes are given to html5lib as UTF-8 (bytes that are not become lone surrogates,
on both sides). Prints the pages and tokens compared, the shares that agree, and the
differences by kind with up to N examples each. Exit status 0 when at least P % of the pages
(default 99) give the same token sequence and at least P % of the tokens (default 99.99)
agree, 1 otherwise.
"""
import argparse
import difflib
import html
import multiprocessing
import os
import random
import re
import subprocess
import sys

from compare_support import ROOT, Differences, import_quarvel, joined, percent

RAW_TEXT = frozenset(['script', 'style', 'xmp', 'iframe', 'noembed', 'noframes', 'plaintext'])
RCDATA = frozenset(['title', 'textarea'])
FOREIGN = frozenset(['svg', 'math'])
LOWER = str.maketrans('ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')
REFERENCE = re.compile(r'&(#[0-9]+;?|#[xX][0-9a-fA-F]+;?|[^\t\n\f <&#;]{1,32};?)')
# What a numeric reference to a C1 control stands for (and 0 for U+FFFD), as in HTML.
NUMERIC_REPLACEMENTS = {n: c for n, c in html._invalid_charrefs.items() if n == 0 or 0x80 <= n <= 0x9f}
TAG_NAME = re.compile(r'</?([^\t\n\f />]*)')


def text_of(data):
    return data.decode('utf-8', 'surrogateescape')


def numeric(digits):
    n = int(digits[1:], 16) if digits[:1] in 'xX' else int(digits)
    if n in NUMERIC_REPLACEMENTS:
        return NUMERIC_REPLACEMENTS[n]
    if n > 0x10ffff or 0xd800 <= n <= 0xdfff:
        return '\ufffd'
    return chr(n)


def decode_text(text):
    """Character references decoded as in HTML text (html.unescape's named references; its
    numeric ones drop control characters that HTML keeps)."""
    def replace(m):
        ref = m.group(1)
        if ref.startswith('#'):
            return numeric(ref[1:].rstrip(';'))
        return html.unescape(m.group(0))
    return REFERENCE.sub(replace, text) if '&' in text else text


# ---- html5lib's tokens ---------------------------------------------------------------------

def html5lib_tokens(text):
    from html5lib import html5parser, _tokenizer, constants
    types = {v: k for k, v in constants.tokenTypes.items()}
    seen = []

    class Recording(_tokenizer.HTMLTokenizer):
        def __iter__(self):
            for token in super().__iter__():
                # As the tokenizer made it: the tree builder changes names in foreign content.
                kind = types[token['type']]
                if kind in ('Characters', 'SpaceCharacters'):
                    seen.append(('text', token['data']))
                elif kind == 'StartTag':
                    seen.append(('start', token['name'], tuple(token['data'].items())))
                elif kind == 'EndTag':
                    seen.append(('end', token['name']))
                elif kind == 'Comment':
                    seen.append(('comment', token['data']))
                elif kind == 'Doctype':
                    seen.append(('doctype', token['name'] or '', token['publicId'], token['systemId']))
                yield token

    class Parser(html5parser.HTMLParser):
        def _parse(self, stream, innerHTML=False, container='div', scripting=False, **kwargs):
            self.innerHTMLMode, self.container, self.scripting = innerHTML, container, scripting
            self.tokenizer = Recording(stream, parser=self, **kwargs)
            self.reset()
            self.mainLoop()

    Parser().parse(text)
    return merge_text(seen)


def merge_text(tokens):
    out = []
    for token in tokens:
        if token[0] == 'text' and out and out[-1][0] == 'text':
            out[-1] = ('text', out[-1][1] + token[1])
        elif token[0] != 'text' or token[1]:
            out.append(token)
    return out


# ---- Quarvel's tokens, read back -----------------------------------------------------------

def comment_data(data):
    if data.startswith('<!--'):
        body = data[4:]
        if body in ('>', '->'):
            return ''
        for end in ('--!>', '-->'):
            if body.endswith(end):
                return body[:-len(end)]
        # Open at the end of the input: the dashes that would have begun its end are no data.
        for end in ('--!', '--', '-'):
            if body.endswith(end):
                return body[:-len(end)]
        return body
    body = data[1:] if data.startswith('<?') else data[2:]
    return body[:-1] if body.endswith('>') else body


def quoted(rest):
    """The quoted identifier at the start of `rest` (after blanks) and what follows it, or None."""
    rest = rest.lstrip('\t\n\f ')
    if not rest or rest[0] not in '"\'':
        return None, rest
    end = rest.find(rest[0], 1)
    return (rest[1:], '') if end < 0 else (rest[1:end], rest[end + 1:])


def doctype(data):
    body = data[len('<!DOCTYPE'):]
    body = body[:-1] if body.endswith('>') else body
    body = body.replace('\0', '\ufffd').lstrip('\t\n\f ')
    m = re.match(r'[^\t\n\f ]*', body)
    name, rest = m.group(0).translate(LOWER), body[m.end():].lstrip('\t\n\f ')
    public = system = None
    keyword = rest[:6].upper()
    if keyword == 'PUBLIC':
        public, rest = quoted(rest[6:])
        if public is not None:
            system, rest = quoted(rest)
    elif keyword == 'SYSTEM':
        system, rest = quoted(rest[6:])
    return ('doctype', name, public, system)


def start_tag(quarvel, data):
    name = TAG_NAME.match(text_of(data)).group(1).replace('\0', '\ufffd').translate(LOWER)
    attributes = {}
    for key, value in quarvel.attributes(data, decode=True, rules='html'):
        key = text_of(key).replace('\0', '\ufffd').translate(LOWER)
        if key not in attributes:
            attributes[key] = '' if value is None else text_of(value).replace('\0', '\ufffd')
    return ('start', name, tuple(attributes.items()))


def dropped(data):
    """Whether a comment token stands for what html5lib drops: </> or a tag left open."""
    return data == b'</>' or re.match(rb'</?[A-Za-z]', data) is not None


def quarvel_tokens(quarvel, page):
    out = []
    body = None        # 'raw' or 'rcdata' in the body of such an element, else None
    plaintext = False  # past <plaintext>: raw to the end
    foreign = 0        # open svg and math elements
    for kind, _, data, _, _ in joined(quarvel.tokens(page, rules='html')):
        if kind == 'text':
            text = text_of(data)
            if plaintext or body is not None:
                # These bodies hold no zero byte: it stands for U+FFFD.
                text = text.replace('\0', '\ufffd')
            out.append(('text', text if plaintext or body == 'raw' else decode_text(text)))
        elif kind == 'comment':
            if not dropped(data):
                out.append(('comment', comment_data(text_of(data)).replace('\0', '\ufffd')))
        elif data[:3].upper() == b'<!D':
            out.append(doctype(text_of(data)))
        elif data.startswith(b'<![CDATA['):
            body = data[9:]
            out.append(('text', text_of(body[:-3] if body.endswith(b']]>') else body)))
        elif data.startswith(b'</'):
            name = TAG_NAME.match(text_of(data)).group(1).replace('\0', '\ufffd').translate(LOWER)
            out.append(('end', name))
            body = None
            if name in FOREIGN and foreign > 0:
                foreign -= 1
        else:
            token = start_tag(quarvel, data)
            out.append(token)
            name = token[1]
            body = None if foreign else 'raw' if name in RAW_TEXT else 'rcdata' if name in RCDATA else None
            plaintext = plaintext or (body == 'raw' and name == 'plaintext')
            if name in FOREIGN and not data.endswith(b'/>'):
                foreign += 1
    return merge_text(out)


# ---- The comparison ------------------------------------------------------------------------

def describe(tokens):
    return '+'.join(sorted(set(t[0] for t in tokens))) or 'nothing'


def short(tokens, most=100):
    text = ' '.join(repr(t) for t in tokens)
    return text[:most] + ('...' if len(text) > most else '')


def compare_page(path, data, show):
    """(tokens of html5lib, tokens that agree, same sequence, differences) of one page: the
    file `path`, or the bytes `data` named `path`."""
    quarvel = import_quarvel()
    if data is None:
        with open(path, 'rb') as f:
            data = f.read()
    theirs = html5lib_tokens(text_of(data))
    ours = quarvel_tokens(quarvel, data)
    differences = Differences(show)
    if theirs == ours:
        return len(theirs), len(theirs), True, differences
    matcher = difflib.SequenceMatcher(None, theirs, ours, autojunk=False)
    agree = sum(block.size for block in matcher.get_matching_blocks())
    for op, i1, i2, j1, j2 in matcher.get_opcodes():
        if op != 'equal':
            differences.add(f'html5lib {describe(theirs[i1:i2])} / Quarvel {describe(ours[j1:j2])}', path,
                            f'html5lib {short(theirs[i1:i2])} | Quarvel {short(ours[j1:j2])}')
    return max(len(theirs), len(ours)), agree, False, differences


def pages_of(names, corpus):
    if not names:
        names = [os.path.join(corpus, 'small')]
    files = []
    for name in names:
        if os.path.isdir(name):
            for folder, _, inside in sorted(os.walk(name)):
                files += [os.path.join(folder, f) for f in sorted(inside)]
        else:
            files.append(name)
    return files


HTML_PACKAGES = ['python3.11-doc', 'libboost1.81-doc', 'apache2-doc', 'postgresql-doc-15', 'sqlite3-doc']


def package_pages():
    pages = []
    for package in HTML_PACKAGES:
        listed = subprocess.run(['dpkg', '-L', package], capture_output=True, text=True).stdout.splitlines()
        pages += sorted(f for f in listed if re.search(r'\.html?$', f) and os.path.isfile(f) and not os.path.islink(f))
    return pages


PIECES = ['<a', '<B', '</a', '</B', '>', '"', "'", '=', ' ', '\n', '\r', '\t', '\f', '\0', 'x', 'é', '&amp;', '&',
          '&#65;', '&lt', '&notit;', '&#x80;', '<!--', '-->', '--!>', '-', '!', '<!', '<?', '</', '/', '<',
          '<![CDATA[', ']]>', '<!DOCTYPE', 'PUBLIC', 'SYSTEM', '<SCRIPT>', '</script>', '</SCRIPT ', '</script',
          '<script/>', '<script a=">">', '</script x=">">', '<!--<script>', '<style>', '</style>', '<Title>',
          '</title>', '<textarea>', '</textarea>', '<plaintext>', '<xmp>', '</xmp', '<iframe>', '</iframe>',
          '<noscript>', 'y' * 1500, ' ' * 1500, '<a href="' + 'v ' * 800]


def random_pages(count, seed):
    """`count` pages of random markup, as (name, bytes)."""
    r = random.Random(seed)
    return [(f'random page {i} (seed {seed})', ''.join(r.choice(PIECES) for _ in range(r.randint(1, 20))).encode())
            for i in range(count)]


def run(pages, jobs, show):
    """The totals over the pages, each a path or (name, bytes): (tokens, tokens that agree,
    pages that agree, differences)."""
    tokens = agreeing = same = 0
    differences = Differences(show)
    jobs_of = [(p, None, show) if isinstance(p, str) else (p[0], p[1], show) for p in pages]
    with multiprocessing.Pool(jobs) as pool:
        for count, agree, equal, found in pool.imap(_compare, jobs_of, chunksize=4):
            tokens += count
            agreeing += agree
            same += equal
            differences.merge(found)
    return tokens, agreeing, same, differences


def _compare(job):
    return compare_page(*job)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--files', type=int, help='compare only the first N pages')
    parser.add_argument('--jobs', type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument('--show', type=int, default=3, help='examples per kind of difference')
    parser.add_argument('--min-pages', type=float, default=99.0)
    parser.add_argument('--min-tokens', type=float, default=99.99)
    parser.add_argument('--packages', action='store_true', help="every page of the corpus's HTML packages")
    parser.add_argument('--random', type=int, metavar='N', help='N pages of random markup')
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('names', nargs='*')
    args = parser.parse_args()
    corpus = os.environ.get('QUARVEL_CORPUS', os.path.join(ROOT, 'corpus'))
    if args.random:
        pages = random_pages(args.random, args.seed)
    else:
        pages = (package_pages() if args.packages else pages_of(args.names, corpus))[:args.files]
    if not pages:
        sys.exit('no pages: make the corpus (bench/make_corpus.sh) or name the pages')
    tokens, agreeing, same, differences = run(pages, args.jobs, args.show)
    print(f'pages: {len(pages)}, with the same token sequence: {same} ({percent(same, len(pages)):.3f} %)')
    print(f'tokens: {tokens}, agreeing: {agreeing} ({percent(agreeing, tokens):.4f} %)')
    differences.report()
    return 0 if percent(same, len(pages)) >= args.min_pages and percent(agreeing, tokens) >= args.min_tokens else 1


if __name__ == '__main__':
    sys.exit(main())
