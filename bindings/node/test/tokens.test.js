'use strict';
// tokens(): the tokens, their fields and positions, from each kind of source.
const assert = require('assert/strict');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');
const { describe, it } = require('node:test');
const quarvel = require('./package');
const { plain, tok, scratch } = require('./helpers');

const long = 'a'.repeat(5000);

// Inputs and their tokens, worked out by hand from the reader's rules.
const cases = [
  { name: 'empty input', input: '', want: [] },
  { name: 'text, a tag, text ended by a line feed', input: 'ab<p>cd\n', want: [
    tok('text', 'ab', 1, 0, 1), tok('tag', '<p>', 1, 2, 3), tok('text', 'cd\n', 1, 5, 6, 'lineFeed')] },
  { name: 'CR LF arrives as one line feed, the next line counts from its CR', input: 'a\r\nb', want: [
    tok('text', 'a\n', 1, 0, 1, 'lineFeed'), tok('text', 'b', 2, 3, 1)] },
  { name: 'a lone CR ends a line', input: 'a\rb', want: [
    tok('text', 'a\n', 1, 0, 1, 'lineFeed'), tok('text', 'b', 2, 2, 1)] },
  { name: 'a line end inside a tag becomes a blank', input: '<a\nhref=x>y', want: [
    tok('tag', '<a href=x>', 1, 0, 1), tok('text', 'y', 2, 10, 8)] },
  { name: 'a comment is one token per line', input: '<!-- x\ny -->z', want: [
    tok('comment', '<!-- x\n', 1, 0, 1, 'truncated', 'lineFeed'),
    tok('comment', 'y -->', 2, 7, 1, 'continued'),
    tok('text', 'z', 2, 12, 6)] },
  { name: 'a > inside a comment without -- before it', input: '<!-- a > b -->', want: [
    tok('comment', '<!-- a > b -->', 1, 0, 1)] },
  { name: 'a text without blanks is cut at 4095 bytes', input: long, want: [
    tok('text', long.slice(0, 4095), 1, 0, 1, 'truncated'),
    tok('text', long.slice(4095), 1, 4095, 4096, 'continued')] },
  { name: 'zero bytes stay raw', input: 'a\0b<x\0>', want: [
    tok('text', 'a\0b', 1, 0, 1), tok('tag', '<x\0>', 1, 3, 4)] },
  { name: 'bytes above 127 are bytes, nothing decoded', input: '\xe9<\xff>', want: [
    tok('text', '\xe9', 1, 0, 1), tok('tag', '<\xff>', 1, 1, 2)] },
];

describe('tokens() over a table of inputs', () => {
  for (const { name, input, want } of cases) {
    it(name, () => {
      assert.deepEqual([...quarvel.tokens(Buffer.from(input, 'latin1'))].map(plain), want);
    });
  }
});

describe('each kind of source gives the same tokens', () => {
  const input = 'ab<p>cd\n<!-- x\ny -->z';
  const bytes = Buffer.from(input, 'latin1');
  const want = [...quarvel.tokens(bytes)].map(plain);
  it('has the tokens worked out by hand', () => {
    assert.equal(want.length, 6);
    assert.deepEqual(want[3], tok('comment', '<!-- x\n', 2, 8, 1, 'truncated', 'lineFeed'));
  });
  const sources = {
    'a path': (file) => file,
    'a file: URL': (file) => pathToFileURL(file),
    'a Buffer': () => bytes,
    'a Uint8Array': () => new Uint8Array(bytes),
    'a Buffer from a slice of a larger one': () => Buffer.concat([Buffer.from('xx'), bytes]).subarray(2),
  };
  for (const [name, make] of Object.entries(sources)) {
    it(name, (t) => {
      const file = path.join(scratch(t), 'page.html');
      fs.writeFileSync(file, bytes);
      assert.deepEqual([...quarvel.tokens(make(file))].map(plain), want);
    });
  }
});

describe('a file descriptor as the source', () => {
  it('is read from where it stands, with offsets in the file, and left open', (t) => {
    const file = path.join(scratch(t), 'page.html');
    fs.writeFileSync(file, `${'x'.repeat(99)}\n<a>b\n`);
    const fd = fs.openSync(file, 'r');
    t.after(() => fs.closeSync(fd));
    fs.readSync(fd, Buffer.alloc(100), 0, 100, null);
    // Lines and columns count from where the reading began, as from a first line.
    assert.deepEqual([...quarvel.tokens(fd)].map(plain),
      [tok('tag', '<a>', 1, 100, 1), tok('text', 'b\n', 1, 103, 4, 'lineFeed')]);
    assert.equal(fs.fstatSync(fd).size, 105);
  });
  it('counts offsets from 0 on a pipe, which cannot tell where it stands', () => {
    const script = `const q = require(${JSON.stringify(require.resolve('./package'))});
      for (const t of q.tokens(0)) console.log(t.offset, t.column);`;
    // QUARVEL_TEST_NODE runs Node where this process's own binary cannot be run as it is
    // (Node for ARM64 under qemu-user).
    const node = process.env.QUARVEL_TEST_NODE || process.execPath;
    const run = spawnSync(node, ['-e', script], { input: 'ab<p>', encoding: 'latin1' });
    assert.equal(run.stderr, '');
    assert.equal(run.stdout, '0 1\n2 3\n');
  });
  it('lists as the file does, and stays open', async (t) => {
    const file = path.join(scratch(t), 'page.html');
    fs.writeFileSync(file, '<a>b\n');
    const fd = fs.openSync(file, 'r');
    t.after(() => fs.closeSync(fd));
    assert.equal(quarvel.listing(fd).toString(), '1000:<a>\n2001:b\n');
    fs.readSync(fd, Buffer.alloc(1), 0, 1, 0);
    const out = path.join(path.dirname(file), 'out.txt');
    const again = fs.openSync(file, 'r');
    await quarvel.listFile(again, out, { verbose: true });
    fs.closeSync(again);
    assert.equal(fs.readFileSync(out, 'latin1'), "/Tag: '<a>'\n/Txt+LF: 'b'\n");
  });
});

describe('token objects', () => {
  it('keep their data valid and unchanged after later tokens are read', () => {
    // Enough tokens for several batches.
    const input = Buffer.from('<p>x</p>\n'.repeat(20000));
    const all = [...quarvel.tokens(input)];
    assert.equal(all.length, 80000);
    input.fill(0);
    for (let i = 0; i < all.length; i += 4) {
      assert.equal(all[i].data.toString(), '<p>');
      assert.equal(all[i + 3].data.toString(), '\n');
      assert.equal(all[i + 3].line, i / 4 + 1);
    }
  });
  it('of the most bytes each come whole across the batches', () => {
    // 300 texts of 4095 bytes, each ended by its cut (a token of 4095 bytes is flagged cut, the
    // last one too): far more bytes than one batch holds.
    const letters = 'abcdefghijklmnopqrstuvwxyz';
    const input = Array.from({ length: 300 }, (_, i) => letters[i % 26].repeat(4095)).join('');
    const all = [...quarvel.tokens(Buffer.from(input))];
    assert.equal(all.length, 300);
    all.forEach((token, i) => {
      assert.equal(token.data.toString(), letters[i % 26].repeat(4095));
      assert.equal(token.offset, i * 4095);
      assert.equal(token.truncated, true);
      assert.equal(token.continued, i > 0);
    });
  });
  it('give the same data Buffer on every read', () => {
    const [first] = quarvel.tokens(Buffer.from('<a>'));
    assert.equal(first.data, first.data);
    assert.ok(Buffer.isBuffer(first.data));
  });
  it('are instances of Token, shown and turned to JSON with their fields', () => {
    const [first] = quarvel.tokens(Buffer.from('<a>'));
    assert.ok(first instanceof quarvel.Token);
    assert.deepEqual(JSON.parse(JSON.stringify(first)), tok('tag', '<a>', 1, 0, 1));
    assert.match(require('util').inspect(first), /kind: 'tag'/);
  });
  it('close their file at break and at the end, so no descriptor is left open',
    { skip: !fs.existsSync('/proc/self/fd') && 'no /proc/self/fd' }, (t) => {
    const file = path.join(scratch(t), 'page.html');
    fs.writeFileSync(file, '<a><b>');
    const open = () => fs.readdirSync('/proc/self/fd').length;
    const before = open();
    for (let i = 0; i < 2000; i++) {
      for (const token of quarvel.tokens(file)) if (token) break;
      assert.equal([...quarvel.tokens(file)].length, 2);
      assert.equal(quarvel.listing(file).toString(), '1000:<a>\n1000:<b>\n');
    }
    assert.equal(open(), before);
  });
  it('stop coming after break, which closes the input', () => {
    const iterator = quarvel.tokens(Buffer.from('<a><b><c>'));
    for (const token of iterator) {
      assert.equal(token.data.toString(), '<a>');
      break;
    }
    assert.deepEqual(iterator.next(), { value: undefined, done: true });
  });
});
