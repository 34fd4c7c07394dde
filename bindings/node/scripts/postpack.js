'use strict';
// Removes what prepack.js made for the tarball: the copy of the C library, the licence and the
// prebuilt addon.
const fs = require('fs');
const path = require('path');

const here = path.resolve(__dirname, '..');
for (const made of ['vendor', 'LICENSE', 'prebuilds']) fs.rmSync(path.join(here, made), { recursive: true, force: true });
