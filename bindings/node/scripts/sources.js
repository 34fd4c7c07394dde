'use strict';
// Which of the C library's files the addon is built from, read from the library's own CMake
// lists, so that a file added to the library is built here too without a second list to keep.
const fs = require('fs');
const path = require('path');

// The files named in the `set(NAME ...)` or `add_library(NAME ...)` block of a CMake list.
function namedBlock(text, opening) {
  const start = text.indexOf(opening);
  if (start < 0) throw new Error(`no "${opening}" in the CMake lists`);
  const end = text.indexOf(')', start);
  return text.slice(start + opening.length, end).split(/\s+/).filter((w) => /^src\/.*\.cpp$/.test(w));
}

// The C library's .cpp files (relative to the repository root) and the one of them that is
// built for AVX2, from a checkout of the repository at `root`.
function librarySources(root) {
  const lists = fs.readFileSync(path.join(root, 'CMakeLists.txt'), 'utf8');
  const library = fs.readFileSync(path.join(root, 'cmake', 'library.cmake'), 'utf8');
  const engine = namedBlock(lists, 'set(quarvel_engine_sources');
  const api = namedBlock(library, 'add_library(quarvel_library_objects OBJECT');
  const avx2 = 'src/tokenizer/stop_masks_avx2.cpp';
  return { sources: [...new Set([...engine, ...api, avx2])], avx2 };
}

module.exports = { librarySources };
