'use strict';
// The package under test: the installed one that QUARVEL_NODE_PACKAGE names (CI installs the
// packed tarball into a fresh folder), else this checkout's.
const path = require('path');

module.exports = require(process.env.QUARVEL_NODE_PACKAGE || path.join(__dirname, '..'));
