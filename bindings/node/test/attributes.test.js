'use strict';
// attributes(): the attribute reader's pairs, and their decoding.
const assert = require('assert/strict');
const { describe, it } = require('node:test');
const quarvel = require('./package');

// [name, value] pairs as strings (value null when missing), for the tables.
const strings = (pairs) => pairs.map(([name, value]) => [name.toString('latin1'), value && value.toString('latin1')]);

const cases = [
  { tag: '<a href="x" id=y>', want: [['href', 'x'], ['id', 'y']] },
  { tag: '<input disabled value="">', want: [['disabled', null], ['value', '']] },
  { tag: "<p CLASS = 'a b' class=c>", want: [['CLASS', 'a b'], ['class', 'c']] },
  { tag: '<br/>', want: [] },
  { tag: '<img src=a/b.png/>', want: [['src', 'a/b.png/']] },
  { tag: '<x a="open>', want: [['a', 'open']] },
  { tag: '<x a=>', want: [['a', '']] },
  { tag: '<x a="1\n2">', want: [['a', '1 2']] },
  { tag: '</a href="x">', want: [] },
  { tag: '<!-- a="b" -->', want: [] },
  { tag: '<!DOCTYPE html>', want: [] },
  { tag: 'text a="b"', want: [] },
];

describe('attributes() of a table of tags', () => {
  for (const { tag, want } of cases) {
    it(JSON.stringify(tag), () => {
      assert.deepEqual(strings(quarvel.attributes(Buffer.from(tag, 'latin1'))), want);
    });
  }
});

describe('attributes() with decode', () => {
  const decoded = [
    { tag: '<a t="x&amp;y">', raw: 'x&amp;y', want: 'x&y' },
    { tag: '<a t="&#65;&#x42;&lt;">', raw: '&#65;&#x42;&lt;', want: 'AB<' },
    { tag: '<a t="&eacute;">', raw: '&eacute;', want: 'é' },
    { tag: '<a t="&#128;">', raw: '&#128;', want: '€' },
    { tag: '<a t="&#0;">', raw: '&#0;', want: '\ufffd' },
    { tag: '<a t="?a=1&amp=2">', raw: '?a=1&amp=2', want: '?a=1&amp=2' },
    { tag: '<a t="&nosuch;">', raw: '&nosuch;', want: '&nosuch;' },
  ];
  for (const { tag, raw, want } of decoded) {
    it(JSON.stringify(tag), () => {
      const [[, value]] = quarvel.attributes(Buffer.from(tag));
      assert.equal(value.toString('latin1'), raw);
      const [[, plain]] = quarvel.attributes(Buffer.from(tag), { decode: true });
      assert.equal(plain.toString('utf8'), want);
    });
  }
  it('leaves a missing value null', () => {
    assert.deepEqual(quarvel.attributes(Buffer.from('<a b>'), { decode: true }), [[Buffer.from('b'), null]]);
  });
});

describe('attributes() of tokens', () => {
  it('takes a token as well as its data', () => {
    const [tag] = quarvel.tokens(Buffer.from('<a href="x">'));
    assert.deepEqual(strings(quarvel.attributes(tag)), [['href', 'x']]);
  });
  it('reads a tag of any length, whole', () => {
    const value = 'v'.repeat(10000);
    assert.deepEqual(strings(quarvel.attributes(Buffer.from(`<a x="${value}" y>`))), [['x', value], ['y', null]]);
  });
});
