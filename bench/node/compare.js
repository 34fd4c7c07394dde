'use strict';
// Times the Node package's token count against htmlparser2's on the HTML and XML corpora, in
// one run: ROUNDS rounds (default 5) after one warm-up, each round running every command once
// as a fresh process, so a slow spell of the machine hits them alike. Prints the medians and
// how many times faster quarvel is; exits 1 when it is not at least 5 times faster on both.
//
//     node bench/node/compare.js [CORPUS] [ROUNDS]     CORPUS: $QUARVEL_CORPUS or corpus/
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const corpus = process.argv[2] || process.env.QUARVEL_CORPUS || path.join(__dirname, '..', '..', 'corpus');
const rounds = Number(process.argv[3] || 5);
const counter = path.join(__dirname, 'count_tokens.js');
const goal = 5;

const pairs = [
  { name: 'html.html', quarvel: 'quarvel', peer: 'htmlparser2' },
  { name: 'xml.xml', quarvel: 'quarvel', peer: 'htmlparser2-xml' },
];

function time(how, file) {
  const started = process.hrtime.bigint();
  const run = spawnSync(process.execPath, [counter, how, file], { encoding: 'utf8' });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (run.status !== 0) throw new Error(`${how} ${file} failed: ${run.stderr}`);
  return { seconds, count: Number(run.stdout) };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const runs = new Map();
for (let round = 0; round <= rounds; round++) {
  for (const pair of pairs) {
    const file = path.join(corpus, pair.name);
    for (const how of [pair.quarvel, pair.peer]) {
      const { seconds, count } = time(how, file);
      if (round === 0) continue; // the warm-up round fills the page cache
      const key = `${pair.name} ${how}`;
      if (!runs.has(key)) runs.set(key, { seconds: [], count });
      runs.get(key).seconds.push(seconds);
    }
  }
}

let met = true;
console.log(`node ${process.version}, ${rounds} rounds after one warm-up, median wall time of a fresh process`);
console.log(`${'input'.padEnd(10)} ${'command'.padEnd(34)} ${'tokens'.padStart(9)} ${'median s'.padStart(9)} ${'MB/s'.padStart(7)}`);
for (const pair of pairs) {
  const size = fs.statSync(path.join(corpus, pair.name)).size;
  const ours = runs.get(`${pair.name} ${pair.quarvel}`);
  const peer = runs.get(`${pair.name} ${pair.peer}`);
  for (const [label, run] of [['quarvel.tokens(path)', ours], [pair.peer === 'htmlparser2' ? 'htmlparser2' : 'htmlparser2 xmlMode', peer]]) {
    const s = median(run.seconds);
    console.log(`${pair.name.padEnd(10)} ${label.padEnd(34)} ${String(run.count).padStart(9)} ${s.toFixed(3).padStart(9)} ${(size / 1e6 / s).toFixed(1).padStart(7)}`);
  }
  const ratio = median(peer.seconds) / median(ours.seconds);
  met = met && ratio >= goal;
  console.log(`${pair.name.padEnd(10)} quarvel is ${ratio.toFixed(2)}x faster than ${pair.peer} (goal ${goal}x): ${ratio >= goal ? 'met' : 'NOT MET'}`);
}
process.exit(met ? 0 : 1);
