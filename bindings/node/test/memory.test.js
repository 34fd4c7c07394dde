'use strict';
// Memory that goes when the input does: a synchronous loop over many lexers stays flat without
// the event loop ever turning (Node runs the collector's finalizers only when it does), and a
// worker terminated with a listFile() pending leaks nothing of the addon's.
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { describe, it } = require('node:test');
const quarvel = require('./package');
const { scratch } = require('./helpers');

const sanitized = process.env.QUARVEL_SANITIZED && 'the address sanitizer keeps freed memory in quarantine';
const limit = 100 * 1024 * 1024;

// Runs `loop` (the source of an async function of `quarvel`, `page` and `file`, a page of
// 1.4 KB as a Buffer and as a file) in a process of its own, and checks that the event loop
// never turned meanwhile and that the process's RSS stayed under the limit.
function withoutTurning(t, loop) {
  const file = path.join(scratch(t), 'page.html');
  const page = '<html><body>\n' + '<p class="x" id=a>some text, and more</p>\n'.repeat(33) + '</body></html>\n';
  fs.writeFileSync(file, page);
  const script = `
    const quarvel = require(${JSON.stringify(require.resolve('./package'))});
    const file = ${JSON.stringify(file)};
    const page = require('fs').readFileSync(file);
    let turned = false;
    const immediate = setImmediate(() => { turned = true; });
    (${loop})(quarvel, page, file).then(() => {
      clearImmediate(immediate);
      console.log(JSON.stringify({ turned, rss: process.memoryUsage.rss() }));
    });`;
  const child = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 120000 });
  assert.equal(child.status, 0, child.stderr);
  const { turned, rss } = JSON.parse(child.stdout);
  assert.equal(turned, false, 'the loop let the event loop turn');
  assert.ok(rss < limit, `RSS ${(rss / 1048576).toFixed(0)} MB after the loop`);
}

describe('memory', { skip: sanitized }, () => {
  it('100,000 tokens() over a path and over a Buffer, run to their end or broken off', (t) => {
    withoutTurning(t, async (quarvel, page, file) => {
      let count = 0;
      for (let i = 0; i < 100000; i++) {
        for (const token of quarvel.tokens(i % 2 === 0 ? file : page)) {
          count++;
          if (i % 4 === 1 && token.kind === 'text') break;  // return()
        }
      }
      if (count < 100000) throw new Error(`only ${count} tokens`);
    });
  });
  it('20,000 tokenStream()s, each awaited to its end, and some destroyed', (t) => {
    withoutTurning(t, async (quarvel, page) => {
      for (let i = 0; i < 20000; i++) {
        const stream = quarvel.tokenStream();
        if (i % 10 === 9) {
          stream.write(page);
          stream.destroy();
          continue;
        }
        const ended = new Promise((resolve, reject) => stream.on('end', resolve).on('error', reject));
        stream.resume();
        stream.end(page);
        await ended;
      }
    });
  });
});

// The worker lists a large Buffer (45 MB of records) and makes its text, and is terminated
// while both run.
// Under the address sanitizer (its run-time preloaded into Node) a child process does this with
// leak detection on. Only leaks made through Node-API or the addon count (the addon is unloaded
// by the exit, so its frames show as an unknown module), not Node's own.
describe('a worker terminated during listFile() and textFile()', () => {
  it('leaks nothing of the addon', { skip: !process.env.QUARVEL_SANITIZED && 'needs the sanitized build' }, () => {
    const script = `
      const { Worker } = require('worker_threads');
      const code = ${JSON.stringify(`
        const quarvel = require(${JSON.stringify(require.resolve('./package'))});
        quarvel.listFile(Buffer.from('<p>x</p>\\n'.repeat(5000000)), '/dev/null');
        quarvel.textFile(Buffer.from('<p>x</p>\\n'.repeat(5000000)));
        require('worker_threads').parentPort.postMessage('started');
      `)};
      (async () => {
        for (let i = 0; i < 4; i++) {
          const worker = new Worker(code, { eval: true });
          await new Promise((resolve) => worker.once('message', resolve));
          await worker.terminate();
        }
      })();`;
    const child = spawnSync(process.execPath, ['-e', script], {
      env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=1:fast_unwind_on_malloc=0' },
      encoding: 'latin1',
      timeout: 120000,
    });
    const reports = child.stderr.split(/\n(?=(?:Direct|Indirect) leak of )/)
      .filter((r) => /leak of/.test(r) && /napi_|quarvel|unknown module/.test(r));
    assert.deepEqual(reports, [], 'leaks through the addon');
    assert.ok(child.status === 0 || /LeakSanitizer/.test(child.stderr), child.stderr.slice(-2000));
  });
});
