'use strict';
// Counts the tokens of one file, one way, and prints the count and the seconds it took, from
// loading the package or the parser to the last token (Node's own start-up left out):
//
//     node bench/node/count_tokens.js quarvel FILE            for (const t of quarvel.tokens(FILE))
//     node bench/node/count_tokens.js htmlparser2 FILE        its open, close, text and comment events
//     node bench/node/count_tokens.js htmlparser2-xml FILE    the same in its xmlMode
//
// htmlparser2 is fed latin1-decoded chunks of 64 KB from a read stream, with its default
// options; it comes from bench/node/node_modules (npm install in bench/node). The package is
// bindings/node of this checkout, or the installed one that QUARVEL_NODE_PACKAGE names.
const fs = require('fs');
const path = require('path');

const [how, file] = process.argv.slice(2);
const started = process.hrtime.bigint();
const done = (count) => console.log(`${count} ${Number(process.hrtime.bigint() - started) / 1e9}`);

function quarvel() {
  const where = process.env.QUARVEL_NODE_PACKAGE || path.join(__dirname, '..', '..', 'bindings', 'node');
  const { tokens } = require(where);
  let count = 0;
  for (const token of tokens(file)) count++; // eslint-disable-line no-unused-vars
  done(count);
}

function htmlparser2(xmlMode) {
  const { Parser } = require(path.join(__dirname, 'node_modules', 'htmlparser2'));
  let count = 0;
  const counted = () => { count++; };
  const parser = new Parser({ onopentag: counted, onclosetag: counted, ontext: counted, oncomment: counted },
    xmlMode ? { xmlMode: true } : undefined);
  fs.createReadStream(file, { highWaterMark: 64 * 1024, encoding: 'latin1' })
    .on('data', (chunk) => parser.write(chunk))
    .on('end', () => { parser.end(); done(count); });
}

if (how === 'quarvel') quarvel();
else if (how === 'htmlparser2') htmlparser2(false);
else if (how === 'htmlparser2-xml') htmlparser2(true);
else {
  console.error('usage: count_tokens.js quarvel|htmlparser2|htmlparser2-xml FILE');
  process.exit(2);
}
