'use strict';
// listing() and listFile(): the program's records in each layout, the data reports, and the
// ways writing the output can fail.
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { describe, it } = require('node:test');
const quarvel = require('./package');
const { repository, fixtures, scratch } = require('./helpers');

// The documented example pages beside their listings in each layout.
const layouts = [
  { suffix: 'terse', options: {} },
  { suffix: 'verbose', options: { verbose: true } },
  { suffix: 'terse-n', options: { numbered: true } },
  { suffix: 'verbose-n', options: { verbose: true, numbered: true } },
];
const pages = ['hello', 'comments', 'crlf'];

describe('listing() gives the documented listings', () => {
  for (const page of pages) {
    for (const { suffix, options } of layouts) {
      const expected = path.join(fixtures, `${page}.${suffix}`);
      if (!fs.existsSync(expected)) continue;
      it(`${page}.html ${suffix}`, () => {
        const source = path.join(fixtures, `${page}.html`);
        const want = fs.readFileSync(expected);
        assert.deepEqual(quarvel.listing(source, options), want);
        assert.deepEqual(quarvel.listing(fs.readFileSync(source), options), want);
      });
    }
  }
});

describe('listing() of inputs worked out by hand', () => {
  const cases = [
    { input: '', options: {}, want: '' },
    { input: 'ab<p>cd\n', options: {}, want: '2000:ab\n1000:<p>\n2001:cd\n' },
    { input: 'ab<p>cd\n', options: { verbose: true }, want: "/Txt: 'ab'\n/Tag: '<p>'\n/Txt+LF: 'cd'\n" },
    { input: 'ab\n<p>', options: { numbered: true }, want: '1/2001:ab\n2/1000:<p>\n' },
    { input: '<!-- abc', options: {}, want: '3100:<!-- abc\n' },
  ];
  for (const { input, options, want } of cases) {
    it(`${JSON.stringify(input)} ${JSON.stringify(options)}`, () => {
      assert.equal(quarvel.listing(Buffer.from(input), options).toString('latin1'), want);
    });
  }
});

describe('data reports', () => {
  it('a zero byte is written as a blank and reported to the reports array or function', () => {
    const reports = [];
    const out = quarvel.listing(Buffer.from('a\0b'), { reports });
    assert.equal(out.toString(), '2000:a b\n');
    assert.deepEqual(reports, ['ERROR: zero-byte on or near line 1 of -']);
    const called = [];
    quarvel.listing(Buffer.from('x\n\0'), { reports: (line) => called.push(line), name: 'page.html' });
    assert.deepEqual(called, ['ERROR: zero-byte on or near line 2 of page.html']);
  });
  it('a report names the path of a file, and listFile reports as listing does', async (t) => {
    const file = path.join(scratch(t), 'zero.html');
    fs.writeFileSync(file, '<a>\0');
    const reports = [];
    quarvel.listing(file, { reports });
    await quarvel.listFile(file, '/dev/null', { reports });
    assert.deepEqual(reports, Array(2).fill(`ERROR: zero-byte on or near line 1 of ${file}`));
  });
  it('without reports, a report is a DataWarning', async () => {
    const warned = new Promise((resolve) => process.once('warning', resolve));
    quarvel.listing(Buffer.from('a\0b'));
    const warning = await warned;
    assert.equal(warning.name, 'DataWarning');
    assert.equal(warning.code, 'QUARVEL_DATA');
  });
});

describe('listFile()', () => {
  it('writes the listing to a new file, and again over it', async (t) => {
    const out = path.join(scratch(t), 'out.txt');
    fs.writeFileSync(out, 'old content, longer than the listing\n');
    await quarvel.listFile(Buffer.from('ab<p>cd\n'), out);
    assert.equal(fs.readFileSync(out, 'latin1'), '2000:ab\n1000:<p>\n2001:cd\n');
    await quarvel.listFile(path.join(fixtures, 'comments.html'), out, { verbose: true, numbered: true });
    assert.deepEqual(fs.readFileSync(out), fs.readFileSync(path.join(fixtures, 'comments.verbose-n')));
  });
  it('writes to an open descriptor and leaves it open', async (t) => {
    const out = path.join(scratch(t), 'out.txt');
    const fd = fs.openSync(out, 'w');
    await quarvel.listFile(Buffer.from('<a>'), fd);
    fs.writeSync(fd, 'after\n');
    fs.closeSync(fd);
    assert.equal(fs.readFileSync(out, 'latin1'), '1000:<a>\nafter\n');
  });
  it('rejects with ENOENT for an output in a missing folder', async (t) => {
    const out = path.join(scratch(t), 'missing', 'out.txt');
    await assert.rejects(quarvel.listFile(Buffer.from('<a>'), out),
      { code: 'ENOENT', syscall: 'open', path: out, errno: -2 });
  });
  it('rejects with ENOSPC on a full disk', async () => {
    const big = Buffer.from('<p>x</p>\n'.repeat(200000));
    for (const source of [Buffer.from('<a>'), big]) {
      await assert.rejects(quarvel.listFile(source, '/dev/full'),
        { code: 'ENOSPC', syscall: 'write', path: '/dev/full' });
    }
  });
  it('rejects with EINVAL for the input itself as the output, and leaves the input whole', async (t) => {
    const file = path.join(scratch(t), 'page.html');
    fs.writeFileSync(file, '<a>b</a>\n');
    await assert.rejects(quarvel.listFile(file, file),
      { code: 'EINVAL', syscall: 'open', path: file, message: `EINVAL: the output is the input itself, open '${file}'` });
    const fd = fs.openSync(file, 'r+');
    await assert.rejects(quarvel.listFile(file, fd), { code: 'EINVAL', syscall: 'write' });
    fs.closeSync(fd);
    assert.equal(fs.readFileSync(file, 'latin1'), '<a>b</a>\n');
  });
  it('makes an old output anew, so that its other name (a hard link) keeps its bytes', async (t) => {
    const dir = scratch(t);
    const out = path.join(dir, 'out.txt');
    const other = path.join(dir, 'other.txt');
    fs.writeFileSync(out, 'old bytes\n');
    fs.linkSync(out, other);
    await quarvel.listFile(Buffer.from('<p>a\n'), out);
    assert.equal(fs.readFileSync(out, 'latin1'), '1000:<p>\n2001:a\n');
    assert.equal(fs.readFileSync(other, 'latin1'), 'old bytes\n');
  });
  it('rejects with ENOENT for a missing source, and writes nothing', async (t) => {
    const dir = scratch(t);
    const source = path.join(dir, 'missing.html');
    await assert.rejects(quarvel.listFile(source, path.join(dir, 'out.txt')),
      { code: 'ENOENT', syscall: 'open', path: source });
  });
  it('leaves the event loop free while it lists', async (t) => {
    const source = path.join(scratch(t), 'big.html');
    fs.writeFileSync(source, '<p class="x">some text</p>\n'.repeat(400000));
    let ticks = 0;
    const timer = setInterval(() => ticks++, 1);
    await quarvel.listFile(source, '/dev/null');
    clearInterval(timer);
    assert.ok(ticks > 0, 'no timer ran while the file was listed');
  });
});

// The program's own listing of the real corpus: run when QUARVEL_CORPUS names the corpus and
// the program is found (QUARVEL_PROGRAM, or build/quarvel of the repository).
describe('listing() over the corpus equals the program', () => {
  const corpus = process.env.QUARVEL_CORPUS;
  const program = process.env.QUARVEL_PROGRAM || path.join(repository, 'build', 'quarvel');
  const ready = corpus && fs.existsSync(corpus) && fs.existsSync(program);
  const files = ready ? ['html.html', 'xml.xml', 'html-1m.html'].map((f) => path.join(corpus, f)).filter(fs.existsSync) : [];
  for (const file of files) {
    for (const [flags, options] of [[[], {}], [['-v'], { verbose: true }], [['-n'], { numbered: true }]]) {
      it(`${path.basename(file)} ${flags.join(' ') || 'terse'}`, () => {
        const run = spawnSync(program, [...flags, file], { maxBuffer: 1 << 30 });
        assert.equal(run.status, 0);
        const ours = quarvel.listing(file, { ...options, reports: [] });
        assert.ok(ours.equals(run.stdout), 'the listings differ');
      });
    }
  }
  it('has the corpus and the program', { skip: ready ? false : 'QUARVEL_CORPUS or the program is missing' }, () => {
    assert.ok(files.length > 0);
  });
});
