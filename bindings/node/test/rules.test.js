'use strict';
// The rules option: inputs whose tokens differ by rules, worked by hand, through every
// function that takes it, and the error for a name that is no rules.
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { Readable, Writable } = require('stream');
const { pipeline } = require('stream/promises');
const { describe, it } = require('node:test');
const quarvel = require('./package');
const { scratch } = require('./helpers');

const quotedGt = '<a title="x>y">z';
const script = '<script>a<b</script>';
const cdata = '<![CDATA[a>b]]>c';

// [input, rules, [[kind, data]]]
const cases = [
  [quotedGt, 'listing', [['tag', '<a title="x>'], ['text', 'y">z']]],
  [quotedGt, 'html', [['tag', '<a title="x>y">'], ['text', 'z']]],
  [quotedGt, 'xml', [['tag', '<a title="x>y">'], ['text', 'z']]],
  [script, 'listing', [['tag', '<script>'], ['text', 'a'], ['tag', '<b</script>']]],
  [script, 'html', [['tag', '<script>'], ['text', 'a<b'], ['tag', '</script>']]],
  [cdata, 'listing', [['tag', '<![CDATA[a>'], ['text', 'b]]>c']]],
  [cdata, 'html', [['comment', '<![CDATA[a>'], ['text', 'b]]>c']]],
  [cdata, 'xml', [['tag', '<![CDATA[a>b]]>'], ['text', 'c']]],
  ['<a t="1\r\n2">', 'listing', [['tag', '<a t="1 2">']]],
  ['<a t="1\r\n2">', 'html', [['tag', '<a t="1\n2">']]],
  ['<a t="1\r\n2">', 'xml', [['tag', '<a t="1\n2">']]],
];

const pairs = (tokens) => tokens.map((t) => [t.kind, t.data.toString('latin1')]);

async function streamed(input, rules) {
  const got = [];
  // One byte a chunk: every boundary of the rules is met at a chunk's end.
  const chunks = [...Buffer.from(input, 'latin1')].map((byte) => Buffer.from([byte]));
  await pipeline(Readable.from(chunks, { objectMode: true }), quarvel.tokenStream({ rules }),
    new Writable({ objectMode: true, write(token, encoding, done) { got.push(token); done(); } }));
  return got;
}

describe('tokens() and tokenStream() by rules', () => {
  for (const [input, rules, want] of cases) {
    it(`${JSON.stringify(input)} under ${rules}`, async () => {
      const got = [...quarvel.tokens(Buffer.from(input, 'latin1'), { rules })];
      assert.deepEqual(pairs(got), want);
      assert.ok(got.every((t) => !t.lineFeed));
      assert.deepEqual(pairs(await streamed(input, rules)), want);
    });
  }
  it('takes the listing rules by default', () => {
    assert.deepEqual(pairs([...quarvel.tokens(Buffer.from(quotedGt))]), cases[0][2]);
  });
});

describe('listing() and listFile() by rules', () => {
  // Each record on one line: the line feed inside the HTML tag is written as a blank, with no
  // report.
  const input = Buffer.from('<a t="1\n2>3">z');
  const want = { listing: '1000:<a t="1 2>\n2000:3">z\n', html: '1000:<a t="1 2>3">\n2000:z\n' };
  for (const [rules, records] of Object.entries(want)) {
    it(rules, async (t) => {
      const reports = [];
      assert.equal(quarvel.listing(input, { rules, reports }).toString(), records);
      assert.deepEqual(reports, []);
      const out = path.join(scratch(t), 'out.txt');
      await quarvel.listFile(input, out, { rules });
      assert.equal(fs.readFileSync(out, 'utf8'), records);
    });
  }
});

describe('attributes() by rules', () => {
  const tag = Buffer.from('<a t="1\n2" u="x>y">');
  const strings = (list) => list.map(([name, value]) => [name.toString(), value.toString()]);
  it('a line feed in a value is a blank under the listing rules only', () => {
    assert.deepEqual(strings(quarvel.attributes(tag)), [['t', '1 2'], ['u', 'x>y']]);
    for (const rules of ['html', 'xml']) {
      assert.deepEqual(strings(quarvel.attributes(tag, { rules })), [['t', '1\n2'], ['u', 'x>y']]);
      assert.deepEqual(strings(quarvel.attributes(tag, { rules, decode: true })), [['t', '1\n2'], ['u', 'x>y']]);
    }
  });
  it('a directive in a value is whole under the listing rules only', () => {
    const page = Buffer.from('<a href="<!--#echo var="X" -->">');
    const [listed] = [...quarvel.tokens(page)];
    assert.deepEqual(quarvel.attributes(listed).map(([n, v]) => [n.toString(), v.toString()]), [['href', '<!--#echo var="X" -->']]);
    const [tag, rest] = [...quarvel.tokens(page, { rules: 'html' })];
    assert.deepEqual([tag.data.toString(), rest.data.toString()], ['<a href="<!--#echo var="X" -->', '">']);
    assert.deepEqual(quarvel.attributes(tag, { rules: 'html' }).map(([n, v]) => [n.toString(), v && v.toString()]),
      [['href', '<!--#echo var='], ['X"', null], ['--', null]]);
  });
});

describe('an unknown rules name', () => {
  const input = Buffer.from('<p>');
  const calls = {
    tokens: (rules) => quarvel.tokens(input, { rules }),
    tokenStream: (rules) => quarvel.tokenStream({ rules }),
    listing: (rules) => quarvel.listing(input, { rules }),
    attributes: (rules) => quarvel.attributes(input, { rules }),
  };
  for (const [name, call] of Object.entries(calls)) {
    it(`${name} throws`, () => {
      for (const rules of ['HTML', 'sgml', '']) {
        assert.throws(() => call(rules), { name: 'TypeError', code: 'ERR_INVALID_ARG_VALUE' });
      }
      for (const rules of [1, null, true]) assert.throws(() => call(rules), { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE' });
    });
  }
  it('listFile rejects before it opens the output', async (t) => {
    const out = path.join(scratch(t), 'out.txt');
    await assert.rejects(quarvel.listFile(input, out, { rules: 'sgml' }), { code: 'ERR_INVALID_ARG_VALUE' });
    assert.equal(fs.existsSync(out), false);
  });
});
