'use strict';
// Run by `npm pack` (prepack): copies the C library's sources and headers, with its source
// list, into vendor/quarvel/, so that the tarball builds on its own where no prebuilt addon
// fits; the licence beside package.json; and builds the prebuilt addon of this platform into
// prebuilds/ with prebuildify (Node-API: one build for every Node version), and one for
// linux-arm64 where the cross compiler is at hand. postpack.js removes the copies again, so
// the repository keeps one.
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { sourceList } = require('./sources');
const { nodeDir, nodeGyp } = require('./build');

const here = path.resolve(__dirname, '..');
const root = path.resolve(here, '..', '..');
const vendor = path.join(here, 'vendor', 'quarvel');

function copy(relative) {
  const to = path.join(vendor, relative);
  fs.mkdirSync(path.dirname(to), { recursive: true });
  fs.copyFileSync(path.join(root, relative), to);
}

// Every header (.h, or a table included as .inc) under `folder` (relative to the root): the
// sources include each other's.
function headersUnder(folder) {
  return fs.readdirSync(path.join(root, folder), { recursive: true })
    .filter((name) => /\.(h|hpp|inc)$/.test(name))
    .map((name) => path.join(folder, name));
}

fs.rmSync(vendor, { recursive: true, force: true });
const sources = sourceList(root).map((entry) => entry.file);
const listed = path.join('src', 'library_sources.txt');
for (const file of [...sources, ...headersUnder('src'), ...headersUnder('include'), listed, 'LICENSE']) copy(file);
// The licence at the package's root too, where npm and its readers look for it.
fs.copyFileSync(path.join(root, 'LICENSE'), path.join(here, 'LICENSE'));
console.log(`vendor/quarvel: ${sources.length} sources of the C library copied in`);

// prebuildify runs node-gyp with the headers of this Node, found as the install finds them
// (Node-API's headers are the same for every processor).
fs.rmSync(path.join(here, 'prebuilds'), { recursive: true, force: true });
const prebuildify = path.join(here, 'node_modules', 'prebuildify', 'bin.js');
const gyp = nodeGyp();
function prebuild(arch, tools = {}) {
  const run = spawnSync(process.execPath, [prebuildify, '--napi', '--strip', '--tag-libc', `--arch=${arch}`,
    `--node-gyp=${gyp[gyp.length - 1]}`], {
    cwd: here, stdio: 'inherit', env: { ...process.env, ...tools, npm_config_nodedir: nodeDir() },
  });
  if (run.status !== 0) {
    console.error(`quarvel: prebuildify for ${arch} failed (run npm install first, for the development tools)`);
    process.exit(1);
  }
}

// On Linux on x86-64 with Debian's cross compiler for ARM64 (g++-aarch64-linux-gnu) at hand,
// the tarball gets a linux-arm64 addon too; first, so that build/ is left with this machine's.
const onPath = (command) => (process.env.PATH || '').split(path.delimiter)
  .some((dir) => dir && fs.existsSync(path.join(dir, command)));
if (process.platform === 'linux' && process.arch === 'x64' && onPath('aarch64-linux-gnu-g++')) {
  prebuild('arm64', {
    CC: 'aarch64-linux-gnu-gcc', CXX: 'aarch64-linux-gnu-g++', LINK: 'aarch64-linux-gnu-g++',
    PREBUILD_STRIP_BIN: 'aarch64-linux-gnu-strip',
  });
}
prebuild(process.arch);
