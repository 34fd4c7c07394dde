'use strict';
// Times the Node package's token count against htmlparser2's on the HTML and XML corpora, in
// one run: ROUNDS rounds (default 5) after one warm-up, each round running every command once
// as a fresh process, so a slow spell of the machine hits them alike. Prints the medians of
// the counting itself (from loading the package or parser to the last token, as each process
// times it) and of the whole process (Node's start-up included, which is the same for both and
// here includes whatever the environment makes Node load first, such as NODE_EXTRA_CA_CERTS),
// and how many times faster quarvel counts; exits 1 when that is not at least 5 on both.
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
  const wall = Number(process.hrtime.bigint() - started) / 1e9;
  if (run.status !== 0) throw new Error(`${how} ${file} failed: ${run.stderr}`);
  const [count, seconds] = run.stdout.trim().split(' ').map(Number);
  return { seconds, wall, count };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const runs = new Map();
for (let round = 0; round <= rounds; round++) {
  for (const pair of pairs) {
    const file = path.join(corpus, pair.name);
    for (const how of [pair.quarvel, pair.peer]) {
      const { seconds, wall, count } = time(how, file);
      if (round === 0) continue; // the warm-up round fills the page cache
      const key = `${pair.name} ${how}`;
      if (!runs.has(key)) runs.set(key, { seconds: [], wall: [], count });
      runs.get(key).seconds.push(seconds);
      runs.get(key).wall.push(wall);
    }
  }
}

let met = true;
console.log(`node ${process.version}, ${rounds} rounds after one warm-up, one fresh process per run; load average ${require('os').loadavg()[0].toFixed(2)}`);
console.log(`${'input'.padEnd(10)} ${'command'.padEnd(22)} ${'tokens'.padStart(9)} ${'count s'.padStart(8)} ${'MB/s'.padStart(7)} ${'process s'.padStart(9)}`);
for (const pair of pairs) {
  const size = fs.statSync(path.join(corpus, pair.name)).size;
  const ours = runs.get(`${pair.name} ${pair.quarvel}`);
  const peer = runs.get(`${pair.name} ${pair.peer}`);
  for (const [label, run] of [['quarvel.tokens(path)', ours], [pair.peer === 'htmlparser2' ? 'htmlparser2' : 'htmlparser2 xmlMode', peer]]) {
    const s = median(run.seconds);
    console.log(`${pair.name.padEnd(10)} ${label.padEnd(22)} ${String(run.count).padStart(9)} ${s.toFixed(3).padStart(8)} ${(size / 1e6 / s).toFixed(1).padStart(7)} ${median(run.wall).toFixed(3).padStart(9)}`);
  }
  const ratio = median(peer.seconds) / median(ours.seconds);
  const whole = median(peer.wall) / median(ours.wall);
  met = met && ratio >= goal;
  console.log(`${pair.name.padEnd(10)} quarvel counts ${ratio.toFixed(2)}x faster than ${pair.peer} (goal ${goal}x): ${ratio >= goal ? 'met' : 'NOT MET'}; whole processes ${whole.toFixed(2)}x`);
}
process.exit(met ? 0 : 1);
