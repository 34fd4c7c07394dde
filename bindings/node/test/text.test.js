'use strict';
// text() and textFile(): the text a reader sees, worked out by hand, the same from every kind
// of source and through the Promise, the errors of the source, and the event loop left free.
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { describe, it } = require('node:test');
const quarvel = require('./package');
const { repository, scratch } = require('./helpers');

// [name, page, text], worked out by hand from the rules of the text (latin1 strings: one
// character a byte).
const cases = [
  ['empty input', '', ''],
  ['inline elements join words', 'a<b>b</b>c', 'abc\n'],
  ['blocks stand on lines of their own', '<div>a</div><div>b</div>', 'a\nb\n'],
  ['a blank line between paragraphs', '<p>one</p><p>two</p>', 'one\n\ntwo\n'],
  ['blanks collapse', '<p>  a \t\r\n b  </p>', 'a b\n'],
  ['hidden elements left out', '<title>t</title><script>s()</script><style>x{}</style>a<!-- c -->b', 'ab\n'],
  ['references decoded into UTF-8', 'a&amp;b &lt;&#x263A;&nbsp;c', 'a&b <\xe2\x98\xba\xc2\xa0c\n'],
  ['pre keeps its blanks', '<pre>a  b\n c</pre>', 'a  b\n c\n'],
  ['cells of a row apart by a tab', '<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>', 'a\tb\nc\n'],
  ['other bytes pass as they are', '\xff\xfe<br>\xe9', '\xff\xfe\n\xe9\n'],
  ['zero bytes dropped', 'a\0b<p>\0</p>', 'ab\n'],
];

// Each way a page can be handed over: a Buffer, a Uint8Array, a path, a file: URL, a descriptor.
function sourcesOf(t, page) {
  const file = path.join(scratch(t), 'page.html');
  fs.writeFileSync(file, page);
  const fd = fs.openSync(file, 'r');
  t.after(() => fs.closeSync(fd));
  const bytes = Buffer.from(page);
  return [['Buffer', bytes], ['Uint8Array', new Uint8Array(bytes)], ['path', file],
    ['URL', new URL(`file://${file}`)], ['descriptor', fd]];
}

describe('text() and textFile() of pages worked out by hand', () => {
  for (const [name, page, want] of cases) {
    it(name, async (t) => {
      for (const [kind, source] of sourcesOf(t, Buffer.from(page, 'latin1'))) {
        assert.equal(quarvel.text(source).toString('latin1'), want, `text() of a ${kind}`);
      }
      for (const [kind, source] of sourcesOf(t, Buffer.from(page, 'latin1'))) {
        const got = await quarvel.textFile(source);
        assert.ok(Buffer.isBuffer(got));
        assert.equal(got.toString('latin1'), want, `textFile() of a ${kind}`);
      }
    });
  }
});

describe('textFile()', () => {
  it('takes a copy of a Buffer: changing it meanwhile changes nothing', async () => {
    const page = Buffer.from('<p>one</p>');
    const pending = quarvel.textFile(page);
    page.fill(0x20);
    assert.equal((await pending).toString(), 'one\n');
  });
  it('leaves the event loop free while it reads', async (t) => {
    const file = path.join(scratch(t), 'big.html');
    fs.writeFileSync(file, '<p class="x">some &amp; text</p>\n'.repeat(400000));
    let ticks = 0;
    const timer = setInterval(() => ticks++, 1);
    const got = await quarvel.textFile(file);
    clearInterval(timer);
    assert.ok(ticks > 0, 'no timer ran while the text was made');
    assert.equal(got.length, 'some & text\n\n'.length * 400000 - 1);
  });
});

describe('errors of the source', () => {
  const calls = {
    'text()': async (source) => quarvel.text(source),
    'textFile()': (source) => quarvel.textFile(source),
  };
  for (const [name, call] of Object.entries(calls)) {
    it(`${name}: ENOENT, EISDIR, EBADF, EIO and TypeError`, async (t) => {
      const dir = scratch(t);
      const missing = path.join(dir, 'missing.html');
      await assert.rejects(call(missing), {
        code: 'ENOENT', errno: -2, syscall: 'open', path: missing,
        message: `ENOENT: no such file or directory, open '${missing}'`,
      });
      await assert.rejects(call(dir), { code: 'EISDIR', syscall: 'read', path: dir });
      const fd = fs.openSync(__filename, 'r');
      fs.closeSync(fd);
      await assert.rejects(call(fd), { code: 'EBADF', syscall: 'read' });
      const writeOnly = fs.openSync(path.join(dir, 'w.html'), 'w');
      t.after(() => fs.closeSync(writeOnly));
      await assert.rejects(call(writeOnly), { code: 'EBADF', errno: -9, syscall: 'read' });
      await assert.rejects(call('/proc/self/mem'), { code: 'EIO', syscall: 'read', path: '/proc/self/mem' });
      for (const wrong of [true, {}, -1, 'a\0b']) await assert.rejects(call(wrong), TypeError);
    });
  }
});

// The program's own text of the real corpus: run when QUARVEL_CORPUS names the corpus and the
// program is found (QUARVEL_TEXT, or build/quarvel-text of the repository).
describe('text() over the corpus equals quarvel-text', () => {
  const corpus = process.env.QUARVEL_CORPUS;
  const program = process.env.QUARVEL_TEXT || path.join(repository, 'build', 'quarvel-text');
  const ready = corpus && fs.existsSync(corpus) && fs.existsSync(program);
  const files = ready ? ['html.html', 'html-1m.html'].map((f) => path.join(corpus, f)).filter(fs.existsSync) : [];
  for (const file of files) {
    it(path.basename(file), async () => {
      const run = spawnSync(program, [file], { maxBuffer: 1 << 30 });
      assert.equal(run.status, 0);
      assert.ok(quarvel.text(file).equals(run.stdout), 'text() differs');
      assert.ok((await quarvel.textFile(file)).equals(run.stdout), 'textFile() differs');
    });
  }
  it('has the corpus and the program', { skip: ready ? false : 'QUARVEL_CORPUS or the program is missing' }, () => {
    assert.ok(files.length > 0);
  });
});
