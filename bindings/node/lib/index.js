'use strict';
// Quarvel for Node: the token reader and the listings of Quarvel's C library, through the
// native addon in src/.
const { Transform } = require('stream');
const { fileURLToPath } = require('url');
// The addon built here (build/Release), else the prebuilt one for this platform (prebuilds/).
const binding = require('node-gyp-build')(require('path').join(__dirname, '..'));
const { makeError, argumentError, argumentValueError } = require('./errors');
const { Batch, Token } = require('./token');

binding.setErrorMaker(makeError);

const VERBOSE = 1;
const NUMBERED = 2;

// A path string (or file: URL) as the addon takes it; a TypeError for anything else.
function pathOf(value, what) {
  if (value instanceof URL) return fileURLToPath(value);
  if (typeof value !== 'string') return undefined;
  if (value.includes('\0')) throw argumentError(`${what} must be a path without zero bytes`);
  return value;
}

// A source as the addon takes it: a path string, a descriptor, or the Uint8Array itself.
function sourceOf(source) {
  if (source instanceof Uint8Array) return source;
  if (typeof source === 'number') {
    if (!Number.isInteger(source) || source < 0 || source > 0x7fffffff) {
      throw argumentError('a source descriptor must be an integer of 0 or more');
    }
    return source;
  }
  const path = pathOf(source, 'the source');
  if (path === undefined) throw argumentError('the source must be a path string, a file descriptor, a Buffer or a Uint8Array');
  return path;
}

// The C library's numbers of the rules that cut the input into tokens.
const RULES = new Map([['listing', 0], ['html', 1], ['xml', 2]]);

// The rules number of the option `rules`: the listing rules when it is left out.
function rulesOf(rules) {
  if (rules === undefined) return 0;
  if (typeof rules !== 'string') throw argumentError('the option rules must be a string');
  const number = RULES.get(rules);
  if (number === undefined) throw argumentValueError(`unknown rules '${rules}': 'listing', 'html' or 'xml'`);
  return number;
}

// A lexer over `source` cutting by `rules`, a number of rulesOf (checked before the source is
// opened, so that a bad option leaves no file open).
function openLexer(source, rules) {
  const checked = sourceOf(source);
  let lexer;
  if (typeof checked === 'string') lexer = binding.openPath(checked);
  else lexer = typeof checked === 'number' ? binding.openFd(checked) : binding.openBytes(checked);
  if (rules !== 0) binding.setRules(lexer, rules);
  return lexer;
}

function optionsOf(options) {
  if (options === undefined || options === null) return {};
  if (typeof options !== 'object') throw argumentError('the options must be an object');
  return options;
}

// The layout bits, where the reports go, the input's name in them and the rules, from
// {verbose, numbered, reports, name, rules}.
function listingOptions(options) {
  const { verbose, numbered, reports, name, rules } = optionsOf(options);
  for (const [key, value] of [['verbose', verbose], ['numbered', numbered]]) {
    if (value !== undefined && typeof value !== 'boolean') throw argumentError(`the option ${key} must be a boolean`);
  }
  if (reports !== undefined && typeof reports !== 'function' && !Array.isArray(reports)) {
    throw argumentError('the option reports must be an array or a function');
  }
  if (name !== undefined && typeof name !== 'string') throw argumentError('the option name must be a string');
  return {
    layout: (verbose ? VERBOSE : 0) | (numbered ? NUMBERED : 0),
    reports,
    name: name === undefined ? null : name,
    rules: rulesOf(rules),
  };
}

// Hands each data report of a listing (the program's line on standard error: a zero byte
// written as a blank, a line end inside a terse record) to the caller's array or function,
// or issues it as a process warning of type DataWarning.
function report(text, reports) {
  if (!text) return;
  for (const line of text.split('\n')) {
    if (!line) continue;
    if (Array.isArray(reports)) reports.push(line);
    else if (reports) reports(line);
    else process.emitWarning(line, { type: 'DataWarning', code: 'QUARVEL_DATA' });
  }
}

/** A synchronous iterator over the tokens of `source`. */
class TokenIterator {
  constructor(lexer) {
    this.lexer = lexer;
    this.batch = null;
    this.index = 0;
    this.count = 0;
  }

  [Symbol.iterator]() { return this; }

  next() {
    if (this.index < this.count) return { value: new Token(this.batch, this.index++), done: false };
    return this.refill();
  }

  refill() {
    if (this.lexer === null) return { value: undefined, done: true };
    let buffer;
    try {
      buffer = binding.nextBatch(this.lexer);
    } catch (error) {
      this.return();
      throw error;
    }
    if (buffer == null) return this.return();
    this.batch = new Batch(buffer);
    this.count = this.batch.count;
    this.index = 1;
    return { value: new Token(this.batch, 0), done: false };
  }

  /** Closes the input; called by `break` out of a for...of loop. */
  return() {
    if (this.lexer !== null) binding.close(this.lexer);
    this.lexer = null;
    this.batch = null;
    this.count = 0;
    return { value: undefined, done: true };
  }
}

function tokens(source, options) {
  return new TokenIterator(openLexer(source, rulesOf(optionsOf(options).rules)));
}

const LEXER = Symbol('lexer');
const BATCH = Symbol('batch');
const NEXT = Symbol('next');
const WAITING = Symbol('waiting');
const BATCHES = Symbol('batches');

/** A Transform of Buffers in to tokens out (or arrays of tokens, with {batches: true}), over a
 *  push lexer. */
class TokenStream extends Transform {
  constructor(options) {
    const { batches, rules, ...rest } = optionsOf(options);
    if (batches !== undefined && typeof batches !== 'boolean') throw argumentError('the option batches must be a boolean');
    const number = rulesOf(rules);
    super({ ...rest, readableObjectMode: true, writableObjectMode: false });
    this[BATCHES] = batches === true;
    this[LEXER] = binding.openPush();
    if (number !== 0) binding.setRules(this[LEXER], number);
    this[BATCH] = null;
    this[NEXT] = 0;
    this[WAITING] = null;
  }

  _transform(chunk, encoding, callback) {
    try {
      binding.feed(this[LEXER], chunk);
    } catch (error) {
      callback(error);
      return;
    }
    this.pump(callback);
  }

  _flush(callback) {
    try {
      binding.finish(this[LEXER]);
    } catch (error) {
      callback(error);
      return;
    }
    this.pump(callback);
  }

  // Pushes the tokens the lexer can tell, until it needs more bytes or the reader has enough:
  // then `callback` waits in WAITING for _read, so that a slow reader holds back the writer
  // and memory stays flat, however large the chunks written.
  pump(callback) {
    for (;;) {
      const batch = this[BATCH];
      if (batch !== null && this[BATCHES]) {
        // The whole batch as one array: a stream's cost is per object pushed.
        this[BATCH] = null;
        const tokens = new Array(batch.count);
        for (let i = 0; i < batch.count; i++) tokens[i] = new Token(batch, i);
        if (!this.push(tokens)) {
          this[WAITING] = callback;
          return;
        }
      } else if (batch !== null) {
        while (this[NEXT] < batch.count) {
          if (!this.push(new Token(batch, this[NEXT]++))) {
            this[WAITING] = callback;
            return;
          }
        }
        this[BATCH] = null;
      }
      let buffer;
      try {
        buffer = binding.nextBatch(this[LEXER]);
      } catch (error) {
        callback(error);
        return;
      }
      if (buffer === null) {
        // The end of the input: the lexer and its batch memory go now, not when the
        // collector gets to the stream.
        binding.close(this[LEXER]);
        callback();
        return;
      }
      if (buffer === undefined) {
        callback();
        return;
      }
      this[BATCH] = new Batch(buffer);
      this[NEXT] = 0;
    }
  }

  _read(size) {
    const waiting = this[WAITING];
    if (waiting !== null) {
      this[WAITING] = null;
      this.pump(waiting);
    }
    super._read(size);
  }

  _destroy(error, callback) {
    binding.close(this[LEXER]);
    this[BATCH] = null;
    callback(error);
  }
}

function tokenStream(options) {
  return new TokenStream(options);
}

function listing(source, options) {
  const checked = sourceOf(source);
  const { layout, reports, name, rules } = listingOptions(options);
  const [output, text] = binding.listing(checked, layout, name, rules);
  report(text, reports);
  return output;
}

async function listFile(source, output, options) {
  const checked = sourceOf(source);
  let target = output;
  if (typeof output !== 'number') {
    target = pathOf(output, 'the output');
    if (target === undefined) throw argumentError('the output must be a path string or a file descriptor');
  } else if (!Number.isInteger(output) || output < 0) {
    throw argumentError('the output descriptor must be an integer of 0 or more');
  }
  const { layout, reports, name, rules } = listingOptions(options);
  const text = await new Promise((resolve, reject) => {
    binding.listFile(checked, target, layout, name, rules, (error, reports) => (error ? reject(error) : resolve(reports)));
  });
  report(text, reports);
}

function text(source) {
  return binding.text(sourceOf(source));
}

async function textFile(source) {
  const checked = sourceOf(source);
  return new Promise((resolve, reject) => {
    binding.textFile(checked, (error, text) => (error ? reject(error) : resolve(text)));
  });
}

function attributes(tag, options) {
  const bytes = tag instanceof Token ? tag.data : tag;
  if (!(bytes instanceof Uint8Array)) throw argumentError('the tag must be a Buffer, a Uint8Array or a token');
  const { decode, rules } = optionsOf(options);
  if (decode !== undefined && typeof decode !== 'boolean') throw argumentError('the option decode must be a boolean');
  return binding.attributes(bytes, decode === true, rulesOf(rules));
}

module.exports = {
  tokens,
  tokenStream,
  listing,
  listFile,
  attributes,
  text,
  textFile,
  version: require('../package.json').version,
  libraryVersion: binding.version,
  TOKEN_MAX: 4095,
  Token,
  TokenIterator,
  TokenStream,
};
