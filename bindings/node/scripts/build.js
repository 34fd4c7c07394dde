'use strict';
// Builds build/Release/quarvel.node: the addon's own sources and the C library's, compiled
// with the C++ compiler (CXX, or c++) against the Node-API headers of the Node that runs this
// script, or of npm's --nodedir. Nothing is downloaded, so the build works offline; it needs
// no Python and no make either, only a C++17 compiler. Set QUARVEL_WERROR=1 to make warnings
// errors, QUARVEL_SANITIZE=address,undefined for a sanitizer build (then run Node with the
// runtime preloaded), QUARVEL_JOBS for the number of compilers run at once.
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const here = path.resolve(__dirname, '..');
const build = path.join(here, 'build');
const output = path.join(build, 'Release', 'quarvel.node');

// The headers: npm's --nodedir (npm_config_nodedir), else the include/node folder beside the
// bin/ folder of this Node.
function nodeHeaders() {
  const given = process.env.npm_config_nodedir;
  const dirs = given ? [given] : [path.dirname(path.dirname(process.execPath)), '/usr', '/usr/local'];
  for (const dir of dirs) {
    const include = path.join(dir, 'include', 'node');
    if (fs.existsSync(path.join(include, 'node_api.h'))) return include;
  }
  throw new Error(`no Node-API headers (include/node/node_api.h) under ${dirs.join(' or ')}: ` +
    'install the headers of this Node (on Debian: apt-get install libnode-dev) or name their ' +
    'folder with npm install --nodedir=DIR');
}

// The C library: vendor/quarvel/ in a packed tarball, the repository around this folder in a
// checkout of it.
function library() {
  const vendor = path.join(here, 'vendor', 'quarvel');
  if (fs.existsSync(path.join(vendor, 'sources.json'))) {
    return { root: vendor, ...JSON.parse(fs.readFileSync(path.join(vendor, 'sources.json'), 'utf8')) };
  }
  const root = path.resolve(here, '..', '..');
  return { root, ...require('./sources').librarySources(root) };
}

// Whether `object` is older than its source or any header its dependency file names.
function stale(object, depfile) {
  if (!fs.existsSync(object) || !fs.existsSync(depfile)) return true;
  const built = fs.statSync(object).mtimeMs;
  const deps = fs.readFileSync(depfile, 'utf8').replace(/\\\n/g, ' ').split(/\s+/).slice(1);
  return deps.some((dep) => dep && (!fs.existsSync(dep) || fs.statSync(dep).mtimeMs > built));
}

function run(command, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { stdio: 'inherit' });
    child.on('error', (error) => reject(new Error(`cannot run ${command}: ${error.message}`)));
    child.on('exit', (status, signal) => (status === 0 ? resolve()
      : reject(new Error(`${command} ${args.slice(-1)[0]} failed (${signal || status})`))));
  });
}

// Runs the jobs, at most `width` at a time; rejects with the first failure, after the rest end.
async function runAll(jobs, width) {
  let next = 0;
  let failure = null;
  async function lane() {
    while (next < jobs.length) {
      const job = jobs[next++];
      try { await job(); } catch (error) { failure = failure || error; }
    }
  }
  await Promise.all(Array.from({ length: width }, lane));
  if (failure) throw failure;
}

async function main() {
  const cxx = process.env.CXX || 'c++';
  const { root, sources, avx2 } = library();
  const x64 = process.arch === 'x64' && process.platform !== 'win32';
  const flags = ['-std=c++17', '-O2', '-fPIC', '-fvisibility=hidden', '-fvisibility-inlines-hidden',
    '-pthread', '-Wall', '-Wextra', '-Wpedantic', '-DNDEBUG', '-DNAPI_VERSION=8',
    `-I${nodeHeaders()}`, `-I${path.join(root, 'include')}`, `-I${path.join(root, 'src')}`];
  if (x64) flags.push('-DQUARVEL_HAVE_AVX2');
  if (process.env.QUARVEL_WERROR === '1') flags.push('-Werror');
  const sanitize = process.env.QUARVEL_SANITIZE;
  if (sanitize) flags.push(`-fsanitize=${sanitize}`, '-fno-omit-frame-pointer', '-g');

  // Each unit with the name of its object: the library's by their path in it, the addon's own
  // after the addon's folder.
  const units = [
    ...sources.filter((file) => x64 || file !== avx2).map((file) => ({ unit: path.join(root, file), name: file })),
    ...fs.readdirSync(path.join(here, 'src')).filter((f) => f.endsWith('.cpp'))
      .map((f) => ({ unit: path.join(here, 'src', f), name: `addon/${f}` })),
  ];
  const objects = path.join(build, 'obj');
  fs.mkdirSync(objects, { recursive: true });
  fs.mkdirSync(path.dirname(output), { recursive: true });
  const built = units.map(({ unit, name }) => ({ unit, object: path.join(objects, name.replace(/[\\/]/g, '_').replace(/\.cpp$/, '.o')) }));
  const jobs = built.filter(({ object }) => stale(object, object.replace(/\.o$/, '.d'))).map(({ unit, object }) => () => {
    const extra = unit.endsWith(avx2) ? ['-mavx2'] : [];
    return run(cxx, [...flags, ...extra, '-MMD', '-c', '-o', object, unit]);
  });
  const width = Number(process.env.QUARVEL_JOBS) || Math.min(4, os.cpus().length);
  await runAll(jobs, width);
  const link = ['-shared', '-pthread', '-o', output, ...built.map(({ object }) => object)];
  if (process.platform === 'darwin') link.push('-undefined', 'dynamic_lookup');
  if (sanitize) link.push(`-fsanitize=${sanitize}`);
  await run(cxx, link);
}

main().catch((error) => {
  console.error(`quarvel: building the addon failed: ${error.message}`);
  process.exit(1);
});
