'use strict';
// The errors: Node's system errors with code, errno, syscall and path, and TypeErrors for
// arguments of the wrong type.
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { describe, it } = require('node:test');
const quarvel = require('./package');
const { scratch } = require('./helpers');

describe('errors of the source', () => {
  const calls = {
    'tokens()': (source) => quarvel.tokens(source),
    'listing()': (source) => quarvel.listing(source),
  };
  for (const [name, call] of Object.entries(calls)) {
    it(`${name}: a missing file is ENOENT`, (t) => {
      const missing = path.join(scratch(t), 'missing.html');
      assert.throws(() => call(missing), {
        name: 'Error', code: 'ENOENT', errno: -2, syscall: 'open', path: missing,
        message: `ENOENT: no such file or directory, open '${missing}'`,
      });
    });
    it(`${name}: a folder is EISDIR`, (t) => {
      const dir = scratch(t);
      assert.throws(() => call(dir), { code: 'EISDIR', syscall: 'read', path: dir });
    });
    const root = process.getuid && process.getuid() === 0;
    it(`${name}: an unreadable file is EACCES`, { skip: root && 'root reads every file' }, (t) => {
      const file = path.join(scratch(t), 'secret.html');
      fs.writeFileSync(file, '<a>');
      fs.chmodSync(file, 0);
      assert.throws(() => call(file), { code: 'EACCES', syscall: 'open', path: file });
    });
  }
  it('a descriptor that is not open is EBADF', async () => {
    const fd = fs.openSync(__filename, 'r');
    fs.closeSync(fd);
    assert.throws(() => quarvel.tokens(fd), { code: 'EBADF', syscall: 'read' });
    assert.throws(() => quarvel.listing(fd), { code: 'EBADF', syscall: 'read' });
    await assert.rejects(quarvel.listFile(fd, '/dev/null'), { code: 'EBADF', syscall: 'read' });
  });
  it('a descriptor of a folder is EISDIR', async (t) => {
    const fd = fs.openSync(scratch(t), 'r');
    t.after(() => fs.closeSync(fd));
    assert.throws(() => quarvel.tokens(fd), { code: 'EISDIR', syscall: 'read' });
    assert.throws(() => quarvel.listing(fd), { code: 'EISDIR', syscall: 'read' });
    await assert.rejects(quarvel.listFile(fd, '/dev/null'), { code: 'EISDIR', syscall: 'read' });
  });
  // Reading a process's own memory from offset 0 fails with EIO on Linux: a read that fails
  // after the file opened.
  const failing = '/proc/self/mem';
  it('a read that fails is EIO of read, thrown by the iteration', { skip: !fs.existsSync(failing) && 'no /proc' }, async () => {
    const iterator = quarvel.tokens(failing);
    assert.throws(() => [...iterator], { code: 'EIO', syscall: 'read', path: failing });
    assert.deepEqual(iterator.next(), { value: undefined, done: true });
    assert.throws(() => quarvel.listing(failing), { code: 'EIO', syscall: 'read', path: failing });
    await assert.rejects(quarvel.listFile(failing, '/dev/null'), { code: 'EIO', syscall: 'read', path: failing });
  });
  it('a write-only descriptor is EBADF of read, the errno of the read itself', async (t) => {
    const fd = fs.openSync(path.join(scratch(t), 'w.html'), 'w');
    t.after(() => fs.closeSync(fd));
    assert.throws(() => [...quarvel.tokens(fd)], { code: 'EBADF', errno: -9, syscall: 'read' });
    assert.throws(() => quarvel.listing(fd), { code: 'EBADF', syscall: 'read' });
    await assert.rejects(quarvel.listFile(fd, '/dev/null'), { code: 'EBADF', syscall: 'read' });
  });
  it('listFile(): a missing source rejects, it does not throw', async (t) => {
    const missing = path.join(scratch(t), 'missing.html');
    const promise = quarvel.listFile(missing, '/dev/null');
    await assert.rejects(promise, { code: 'ENOENT', path: missing });
  });
});

describe('arguments of the wrong type are TypeErrors', () => {
  const wrong = [-1, 1.5, null, undefined, {}, ['a'], new Uint16Array(2), 'a\0b'];
  for (const value of wrong) {
    const shown = typeof value === 'string' ? JSON.stringify(value) : Object.prototype.toString.call(value);
    it(`a source of ${shown}`, () => {
      assert.throws(() => quarvel.tokens(value), TypeError);
      assert.throws(() => quarvel.listing(value), TypeError);
    });
    it(`a tag of ${shown}`, () => {
      assert.throws(() => quarvel.attributes(value), TypeError);
    });
  }
  it('options that are not an object, or flags that are not booleans', () => {
    assert.throws(() => quarvel.listing(Buffer.from('a'), 'verbose'), TypeError);
    assert.throws(() => quarvel.listing(Buffer.from('a'), { verbose: 1 }), TypeError);
    assert.throws(() => quarvel.listing(Buffer.from('a'), { reports: 'x' }), TypeError);
    assert.throws(() => quarvel.listing(Buffer.from('a'), { name: 1 }), TypeError);
    assert.throws(() => quarvel.attributes(Buffer.from('<a>'), { decode: 'yes' }), TypeError);
  });
  it('listFile(): an output of the wrong type rejects with a TypeError', async () => {
    for (const output of [null, {}, -1, 1.5]) {
      await assert.rejects(quarvel.listFile(Buffer.from('a'), output), TypeError);
    }
  });
  it('a chunk of the wrong type written to a token stream', async () => {
    const stream = quarvel.tokenStream();
    await assert.rejects(new Promise((resolve, reject) => {
      stream.on('error', reject);
      stream.write(42, resolve);
    }), TypeError);
  });
});

describe('version', () => {
  it('is the package version and the library version', () => {
    assert.match(quarvel.version, /^\d+\.\d+\.\d+$/);
    assert.equal(quarvel.version, require('../package.json').version);
    assert.equal(quarvel.libraryVersion, quarvel.version);
  });
});
