'use strict';
// Removes the copy of the C library and the licence that prepack.js made for the tarball.
const fs = require('fs');
const path = require('path');

fs.rmSync(path.resolve(__dirname, '..', 'vendor'), { recursive: true, force: true });
fs.rmSync(path.resolve(__dirname, '..', 'LICENSE'), { force: true });
