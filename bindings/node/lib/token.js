'use strict';
// Tokens over the addon's batches. A batch is one Buffer (see src/lexer_object.cpp):
// per token its line, offset and column as doubles and its start, length, kind and flags
// as two 32-bit words, then all the tokens' bytes. A token is a batch and an index: nothing
// is read from the batch, and no Buffer is made, until a field is asked for, so a loop that
// only counts pays for one small object per token.
const util = require('util');

const kinds = ['text', 'tag', 'comment'];
const TRUNCATED = 1;
const CONTINUED = 2;
const LINE_FEED = 4;

const BATCH = Symbol('batch');
const INDEX = Symbol('index');
const DATA = Symbol('data');

class Batch {
  constructor(batch) {
    // A Buffer of its own memory (the addon's are never pooled), so the offset is aligned.
    const { buffer, byteOffset } = batch;
    const count = new Uint32Array(buffer, byteOffset, 1)[0];
    this.count = count;
    this.buffer = buffer;
    this.positions = new Float64Array(buffer, byteOffset + 8, 3 * count);
    this.cuts = new Uint32Array(buffer, byteOffset + 8 + 24 * count, 2 * count);
    this.bytesAt = byteOffset + 8 + 32 * count;
  }
}

class Token {
  constructor(batch, index) {
    this[BATCH] = batch;
    this[INDEX] = index;
    this[DATA] = undefined;
  }

  /** "tag", "text" or "comment". */
  get kind() { return kinds[(this[BATCH].cuts[2 * this[INDEX] + 1] >>> 16) & 0xf]; }

  /** The token's bytes, as the C library gives them; the same Buffer on every read. */
  get data() {
    if (this[DATA] === undefined) {
      const batch = this[BATCH];
      const i = 2 * this[INDEX];
      this[DATA] = Buffer.from(batch.buffer, batch.bytesAt + batch.cuts[i], batch.cuts[i + 1] & 0xffff);
    }
    return this[DATA];
  }

  get line() { return this[BATCH].positions[3 * this[INDEX]]; }
  get offset() { return this[BATCH].positions[3 * this[INDEX] + 1]; }
  get column() { return this[BATCH].positions[3 * this[INDEX] + 2]; }
  get truncated() { return (this[BATCH].cuts[2 * this[INDEX] + 1] >>> 20 & TRUNCATED) !== 0; }
  get continued() { return (this[BATCH].cuts[2 * this[INDEX] + 1] >>> 20 & CONTINUED) !== 0; }
  get lineFeed() { return (this[BATCH].cuts[2 * this[INDEX] + 1] >>> 20 & LINE_FEED) !== 0; }

  /** The fields as a plain object. */
  toObject() {
    const { kind, data, line, offset, column, truncated, continued, lineFeed } = this;
    return { kind, data, line, offset, column, truncated, continued, lineFeed };
  }

  toJSON() {
    return { ...this.toObject(), data: this.data.toString('latin1') };
  }

  [util.inspect.custom](depth, options, inspect) {
    return `Token ${inspect(this.toObject(), options)}`;
  }
}

module.exports = { Batch, Token };
