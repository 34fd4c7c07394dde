'use strict';
// What the addon is built from, read from the C library's one source list
// (src/library_sources.txt): binding.gyp runs this script for each of its lists, and
// prepack.js takes the files to copy from it. The library is vendor/quarvel/ in a packed
// tarball, the repository around this folder in a checkout. Paths are printed relative to
// this package's folder, where node-gyp runs the script; the systems and processors are
// gyp's names (OS, target_arch).
//
//   node scripts/sources.js root                      the library's folder
//   node scripts/sources.js library OS ARCH           its files (those of the CPU levels apart)
//   node scripts/sources.js addon                     the addon's own files
//   node scripts/sources.js takes LEVEL OS ARCH       yes or no: whether the target builds a level
//   node scripts/sources.js level LEVEL               the level's file
//   node scripts/sources.js level-flag LEVEL          the compiler flag it is built with
//   node scripts/sources.js definitions OS ARCH       the definitions of the levels taken
const fs = require('fs');
const path = require('path');

const here = path.resolve(__dirname, '..');
const listName = path.join('src', 'library_sources.txt');

// The library's folder, relative to the package's.
function libraryRoot() {
  const vendor = path.join('vendor', 'quarvel');
  if (fs.existsSync(path.join(here, vendor, listName))) return vendor;
  return path.join('..', '..');
}

// The list's lines, each as its fields: {part, file} for the library's files, and for a CPU
// level {part: 'level', name, file, processors, except, flag, definition}.
function sourceList(root = path.join(here, libraryRoot())) {
  return fs.readFileSync(path.join(root, listName), 'utf8').split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter((fields) => fields[0] && !fields[0].startsWith('#'))
    .map((fields) => {
      if (['engine', 'api', 'shared'].includes(fields[0])) return { part: fields[0], file: fields[1] };
      if (fields[0] !== 'level') throw new Error(`${listName}: a line of no known part: ${fields.join(' ')}`);
      const [, name, file, processors, except, flag, definition] = fields;
      return { part: 'level', name, file, processors: processors.split(','), except: except.split(','), flag, definition };
    });
}

// gyp's names of systems as the list names them.
const systems = { win: 'windows', mac: 'darwin' };
function taken(level, os, arch) {
  return level.processors.includes(arch) && !level.except.includes(systems[os] || os);
}

function level(name) {
  const found = sourceList().find((entry) => entry.part === 'level' && entry.name === name);
  if (!found) throw new Error(`${listName}: no level ${name}`);
  return found;
}

function main([what, ...args]) {
  const root = libraryRoot();
  const inRoot = (file) => path.join(root, file).split(path.sep).join('/');
  switch (what) {
    case 'root': return [root.split(path.sep).join('/')];
    case 'library': return sourceList().filter((e) => e.part !== 'level').map((e) => inRoot(e.file));
    case 'addon': return fs.readdirSync(path.join(here, 'src')).filter((f) => f.endsWith('.cpp')).sort().map((f) => `src/${f}`);
    case 'takes': return [taken(level(args[0]), args[1], args[2]) ? 'yes' : 'no'];
    case 'level': return [inRoot(level(args[0]).file)];
    case 'level-flag': return [level(args[0]).flag];
    case 'definitions':
      return sourceList().filter((e) => e.part === 'level' && taken(e, args[0], args[1])).map((e) => e.definition);
    default: throw new Error(`sources.js: no list called ${what}`);
  }
}

if (require.main === module) console.log(main(process.argv.slice(2)).join('\n'));

module.exports = { sourceList };
