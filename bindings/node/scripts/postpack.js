'use strict';
// Removes what prepack.js made for the tarball: the copy of the C library, the licence and the
// prebuilt addons. prebuildify moved this machine's addon out of build/Release: it goes back,
// so that the checkout's tests run on the addon that was packed.
const fs = require('fs');
const path = require('path');

const here = path.resolve(__dirname, '..');
const own = path.join(here, 'prebuilds', `${process.platform}-${process.arch}`);
const built = path.join(here, 'build', 'Release', 'quarvel.node');
if (fs.existsSync(own) && fs.existsSync(path.dirname(built))) {
  const addon = fs.readdirSync(own).find((name) => name.endsWith('.node'));
  if (addon) fs.copyFileSync(path.join(own, addon), built);
}
for (const made of ['vendor', 'LICENSE', 'prebuilds']) fs.rmSync(path.join(here, made), { recursive: true, force: true });
