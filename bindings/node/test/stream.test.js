'use strict';
// tokenStream(): the same tokens as tokens() however the input is cut, back-pressure, and a
// file of 1 GB streamed in flat memory.
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { Readable, Writable } = require('stream');
const { pipeline } = require('stream/promises');
const { describe, it } = require('node:test');
const quarvel = require('./package');
const { fixtures, plain, tok, scratch } = require('./helpers');

// A small deterministic generator (xorshift32), so a failing cut can be run again.
function random(seed) {
  let x = seed >>> 0 || 1;
  return () => {
    x ^= x << 13; x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5; x >>>= 0;
    return x / 0x100000000;
  };
}

// The tokens of `chunks` written to a token stream one after another (pushed as arrays of
// tokens, with `batches`).
async function streamed(chunks, batches = false) {
  const got = [];
  await pipeline(Readable.from(chunks, { objectMode: true }), quarvel.tokenStream({ batches }),
    new Writable({
      objectMode: true,
      write(item, encoding, done) {
        if (batches) {
          assert.ok(Array.isArray(item) && item.length > 0);
          got.push(...item.map(plain));
        } else {
          got.push(plain(item));
        }
        done();
      },
    }));
  return got;
}

// Cuts `bytes` into chunks of 1 to `most` bytes.
function randomChunks(bytes, most, next) {
  const chunks = [];
  for (let at = 0; at < bytes.length;) {
    const size = 1 + Math.floor(next() * most);
    chunks.push(bytes.subarray(at, at + size));
    at += size;
  }
  return chunks;
}

// An input with every kind of token and the cuts that matter: CR LF split across chunks,
// comments over lines, long tokens cut at 4095 bytes and past two thirds, zero bytes.
function mixedInput() {
  const parts = [];
  for (let i = 0; i < 40; i++) {
    parts.push(`<p class="c${i}">text ${i}</p>\r\n`, '<!-- a\r\n comment -->', 'x'.repeat(100 * i), '\r',
      `<a href="${'h '.repeat(i * 40)}">`, '\0', 'y\n', '<', '!-', '-', ' x -- >\n');
  }
  return Buffer.from(parts.join(''), 'latin1');
}

const inputs = {
  'the hand-worked case': Buffer.from('ab<p>cd\n<!-- x\ny -->z', 'latin1'),
  'comments.html': fs.readFileSync(path.join(fixtures, 'comments.html')),
  'crlf.html': fs.readFileSync(path.join(fixtures, 'crlf.html')),
  'the mixed input': mixedInput(),
};

describe('tokenStream() gives the tokens of tokens()', () => {
  it('for the hand-worked case', async () => {
    assert.deepEqual(await streamed([inputs['the hand-worked case']]), [
      tok('text', 'ab', 1, 0, 1), tok('tag', '<p>', 1, 2, 3), tok('text', 'cd\n', 1, 5, 6, 'lineFeed'),
      tok('comment', '<!-- x\n', 2, 8, 1, 'truncated', 'lineFeed'), tok('comment', 'y -->', 3, 15, 1, 'continued'),
      tok('text', 'z', 3, 20, 6)]);
  });
  for (const [name, bytes] of Object.entries(inputs)) {
    const want = [...quarvel.tokens(bytes)].map(plain);
    it(`${name}, fed one byte at a time`, async () => {
      const bytesOneByOne = Array.from({ length: bytes.length }, (_, i) => bytes.subarray(i, i + 1));
      assert.deepEqual(await streamed(bytesOneByOne), want);
    });
    for (const [seed, most] of [[1, 7], [2, 300], [3, 5000], [4, 70000]]) {
      it(`${name}, in random chunks of up to ${most} bytes (seed ${seed})`, async () => {
        assert.deepEqual(await streamed(randomChunks(bytes, most, random(seed))), want);
      });
    }
    it(`${name}, in batches, fed one byte at a time and in random chunks`, async () => {
      const bytesOneByOne = Array.from({ length: bytes.length }, (_, i) => bytes.subarray(i, i + 1));
      assert.deepEqual(await streamed(bytesOneByOne, true), want);
      assert.deepEqual(await streamed(randomChunks(bytes, 3000, random(5)), true), want);
    });
    it(`${name}, in one chunk, and as nothing but empty chunks around it`, async () => {
      assert.deepEqual(await streamed([bytes]), want);
      assert.deepEqual(await streamed([Buffer.alloc(0), bytes, Buffer.alloc(0)]), want);
    });
  }
  it('for no input at all', async () => {
    assert.deepEqual(await streamed([]), []);
  });
  it('as an async iterable', async () => {
    const stream = quarvel.tokenStream();
    stream.end(Buffer.from('<a>b'));
    const kinds = [];
    for await (const token of stream) kinds.push(token.kind);
    assert.deepEqual(kinds, ['tag', 'text']);
  });
});

// Live memory of the process: JS objects and the Buffers' memory.
const inUse = () => { const m = process.memoryUsage(); return m.heapUsed + m.external + m.arrayBuffers; };

describe('back-pressure', () => {
  it('a reader that takes nothing holds the tokens at the high-water mark, however large the chunk', async () => {
    const stream = quarvel.tokenStream();
    const writes = [];
    writes.push(stream.write(Buffer.from('<p>x</p>\n'.repeat(50000))));
    writes.push(stream.write(Buffer.from('<p>')));
    await new Promise((resolve) => setTimeout(resolve, 20));
    assert.equal(stream.readableLength, stream.readableHighWaterMark);
    assert.deepEqual(writes, [false, false]);
    let count = 0;
    stream.end();
    for await (const token of stream) count += token ? 1 : 0;
    assert.equal(count, 200001);
  });
  it('a slow reader holds back the writer: memory does not grow with the input', async () => {
    const chunk = Buffer.from('<li class="item">an item of the list</li>\n'.repeat(1500)); // 64 KB
    const chunks = 1600; // 100 MB, 9.6 million tokens
    const total = chunks * 1500 * 4;
    let peakQueued = 0;
    const peaks = [0, 0, 0, 0]; // of the memory in use, by quarter of the input
    let read = 0;
    const stream = quarvel.tokenStream();
    const source = Readable.from((function* () { for (let i = 0; i < chunks; i++) yield chunk; })());
    const slow = new Writable({
      objectMode: true,
      highWaterMark: 1,
      write(token, encoding, done) {
        read++;
        if (read % 20000 !== 0) { done(); return; }
        peakQueued = Math.max(peakQueued, stream.readableLength + stream.writableLength);
        const quarter = Math.min(3, Math.floor((4 * read) / total));
        peaks[quarter] = Math.max(peaks[quarter], inUse());
        setTimeout(done, 1);
      },
    });
    await pipeline(source, stream, slow);
    assert.equal(read, total);
    // The queues hold at most a few chunks and batches, never the input; and what is in use
    // at the end is what was in use after the start (a garbage collector's slack apart), far
    // below the 100 MB that went through.
    assert.ok(peakQueued < 4 * chunk.length, `queued up to ${peakQueued}`);
    const shown = `memory in use by quarter: ${peaks.map((n) => n >> 20).join(', ')} MB`;
    assert.ok(peaks[3] - peaks[1] < 32 * 1024 * 1024, shown);
    assert.ok(Math.max(...peaks) - peaks[0] < 64 * 1024 * 1024, shown);
  });

});

describe('batches', () => {
  it('a reader that takes nothing holds at most the high-water mark of batches', async () => {
    const stream = quarvel.tokenStream({ batches: true, readableHighWaterMark: 2 });
    stream.write(Buffer.from('<p>x</p>\n'.repeat(50000)));
    await new Promise((resolve) => setTimeout(resolve, 20));
    assert.equal(stream.readableLength, 2);
    stream.end();
    let count = 0;
    for await (const tokens of stream) count += tokens.length;
    assert.equal(count, 200000);
  });
  it('the option is a boolean', () => {
    assert.throws(() => quarvel.tokenStream({ batches: 'yes' }), TypeError);
  });
});

describe('a file of 1 GB', () => {
  // Lines of 4000 bytes of text after a tag: two tokens per 4004 bytes, few enough that the
  // test takes seconds, and every token's position known.
  const line = Buffer.from(`<p>${'x'.repeat(4000)}\n`);
  const lines = Math.ceil(1e9 / line.length);

  // Flat memory: the peak RSS of the last quarter of the input is no higher than that of the
  // second quarter (after the start-up growth) by more than a little, and far below the input
  // (but for a sanitizer build, whose shadow memory and quarantine of freed blocks take
  // hundreds of MB from the start: QUARVEL_SANITIZED=1).
  function memoryWatch(total) {
    const peaks = [0, 0, 0, 0];
    let seen = 0;
    return {
      tick() {
        if (++seen % 10000 === 0) {
          const quarter = Math.min(3, Math.floor((4 * seen) / total));
          peaks[quarter] = Math.max(peaks[quarter], process.memoryUsage().rss);
        }
      },
      check(what) {
        const shown = `${what}: peak RSS by quarter of the input ${peaks.map((n) => Math.round(n / 1048576)).join(', ')} MB`;
        assert.ok(peaks[3] - peaks[1] < 64 * 1048576, shown);
        if (!process.env.QUARVEL_SANITIZED) assert.ok(Math.max(...peaks) < 512 * 1048576, shown);
      },
    };
  }

  it('is streamed through tokenStream() and read by tokens() in flat memory', { timeout: 600000 }, async (t) => {
    const file = path.join(scratch(t), 'big.html');
    const block = Buffer.concat(Array(1024).fill(line));
    const fd = fs.openSync(file, 'w');
    for (let i = 0; i < lines / 1024; i++) fs.writeSync(fd, block, 0, Math.min(1024, lines - i * 1024) * line.length);
    fs.closeSync(fd);
    assert.equal(fs.statSync(file).size, lines * line.length);

    let count = 0;
    let last = null;
    let watch = memoryWatch(2 * lines);
    await pipeline(fs.createReadStream(file), quarvel.tokenStream(), new Writable({
      objectMode: true,
      write(token, encoding, done) {
        count++;
        watch.tick();
        last = token;
        done();
      },
    }));
    assert.equal(count, 2 * lines);
    assert.deepEqual({ ...plain(last), data: last.data.length },
      { ...tok('text', 4001, lines, (lines - 1) * line.length + 3, 4, 'lineFeed') });
    watch.check('tokenStream()');

    count = 0;
    watch = memoryWatch(2 * lines);
    for (const token of quarvel.tokens(file)) {
      count++;
      watch.tick();
      last = token;
    }
    assert.equal(count, 2 * lines);
    assert.equal(last.offset, (lines - 1) * line.length + 3);
    watch.check('tokens()');
  });
});
