'use strict';
// What the tests share: tokens as plain objects, scratch folders, the repository's fixtures.
const fs = require('fs');
const os = require('os');
const path = require('path');

const repository = path.join(__dirname, '..', '..', '..');
const fixtures = path.join(repository, 'tests', 'data');

// A token as a plain object, its data as a latin1 string, so that tables read easily.
function plain(token) {
  return { ...token.toObject(), data: token.data.toString('latin1') };
}

// A hand-written expected token: kind and data, the position, then the flags that are set.
function tok(kind, data, line, offset, column, ...flags) {
  return {
    kind, data, line, offset, column,
    truncated: flags.includes('truncated'),
    continued: flags.includes('continued'),
    lineFeed: flags.includes('lineFeed'),
  };
}

// A new scratch folder, removed when the test ends.
function scratch(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quarvel-node-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

module.exports = { repository, fixtures, plain, tok, scratch };
