'use strict';
// Copies the C library's sources and headers into vendor/quarvel/, with the list of the files to
// build, so that the packed tarball builds on its own, and the licence beside package.json. Run
// by `npm pack` (prepack); postpack.js removes the copies again, so the repository keeps one.
const fs = require('fs');
const path = require('path');
const { librarySources } = require('./sources');

const root = path.resolve(__dirname, '..', '..', '..');
const vendor = path.resolve(__dirname, '..', 'vendor', 'quarvel');

function copy(relative) {
  const to = path.join(vendor, relative);
  fs.mkdirSync(path.dirname(to), { recursive: true });
  fs.copyFileSync(path.join(root, relative), to);
}

// Every header (.h, or a table included as .inc) under `folder` (relative to the root): the
// sources include each other's.
function headersUnder(folder) {
  return fs.readdirSync(path.join(root, folder), { recursive: true })
    .filter((name) => /\.(h|inc)$/.test(name))
    .map((name) => path.join(folder, name));
}

fs.rmSync(vendor, { recursive: true, force: true });
const { sources, avx2 } = librarySources(root);
for (const file of [...sources, ...headersUnder('src'), ...headersUnder('include'), 'LICENSE']) copy(file);
fs.writeFileSync(path.join(vendor, 'sources.json'), JSON.stringify({ sources, avx2 }, null, 1) + '\n');
// The licence at the package's root too, where npm and its readers look for it.
fs.copyFileSync(path.join(root, 'LICENSE'), path.resolve(__dirname, '..', 'LICENSE'));
console.log(`vendor/quarvel: ${sources.length} sources of the C library copied in`);
