'use strict';
// The package's install step. Nothing is built when a prebuilt addon of prebuilds/ loads on
// this machine (node-gyp-build chooses it, as lib/index.js does); otherwise, or with npm's
// --build-from-source, the addon is built from the sources the package carries with node-gyp
// (the package's own in a checkout, else npm's), against the headers of the Node that runs
// this script, or of npm's --nodedir: nothing is downloaded. Building needs what node-gyp
// needs: a C++17 compiler, make and Python 3. CXX picks the compiler, CXXFLAGS and LDFLAGS
// add flags (-Werror, sanitizers), QUARVEL_JOBS sets how many compilers run at once.
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const here = path.resolve(__dirname, '..');

// Whether a prebuilt addon loads here. A build/ folder (a checkout, or an earlier build) is
// built again instead, so that it follows its sources.
function prebuiltLoads() {
  if (process.env.npm_config_build_from_source === 'true' || fs.existsSync(path.join(here, 'build'))) return false;
  try {
    require('node-gyp-build')(here);
    return true;
  } catch {
    return false;
  }
}

// The folder whose include/node holds this Node's headers: npm's --nodedir, else the prefix of
// this Node (the folder above its bin/), /usr or /usr/local.
function nodeDir() {
  const given = process.env.npm_config_nodedir;
  const dirs = given ? [given] : [path.dirname(path.dirname(process.execPath)), '/usr', '/usr/local'];
  const found = dirs.find((dir) => fs.existsSync(path.join(dir, 'include', 'node', 'node_api.h')));
  if (found) return found;
  throw new Error(`no Node-API headers (include/node/node_api.h) under ${dirs.join(' or ')}: ` +
    'install the headers of this Node (on Debian: apt-get install libnode-dev) or name their ' +
    'folder with npm install --nodedir=DIR');
}

// node-gyp as a command: the package's own (a checkout's development tool), npm's, or the
// one on the PATH.
function nodeGyp() {
  const own = path.join(here, 'node_modules', 'node-gyp', 'bin', 'node-gyp.js');
  const script = fs.existsSync(own) ? own : process.env.npm_config_node_gyp;
  if (script && script.endsWith('.js')) return [process.execPath, script];
  return [script || 'node-gyp'];
}

function build() {
  const jobs = Number(process.env.QUARVEL_JOBS) || Math.min(4, os.cpus().length);
  const [command, ...first] = nodeGyp();
  const args = [...first, 'rebuild', `--nodedir=${nodeDir()}`, `--jobs=${jobs}`];
  const run = spawnSync(command, args, { cwd: here, stdio: 'inherit' });
  if (run.error) throw new Error(`cannot run ${command}: ${run.error.message}`);
  if (run.status !== 0) throw new Error(`node-gyp rebuild failed (${run.signal || run.status})`);
}

module.exports = { nodeDir, nodeGyp };

if (require.main === module) {
  try {
    if (!prebuiltLoads()) build();
  } catch (error) {
    console.error(`quarvel: building the addon failed: ${error.message}`);
    process.exit(1);
  }
}
