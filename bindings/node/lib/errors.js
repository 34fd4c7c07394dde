'use strict';
// The package's errors: a failed system call as Node's own fs errors are (code, errno,
// syscall, path), a code of the C library as an Error with a code of its own.
const util = require('util');

// The C library's error codes by number, for Error.code.
const libraryCodes = new Map([
  [-1, 'ERR_QUARVEL_NULL_ARGUMENT'],
  [-2, 'ERR_QUARVEL_BAD_ARGUMENT'],
  [-3, 'ERR_QUARVEL_BAD_DESCRIPTOR'],
  [-4, 'ERR_QUARVEL_NO_MEMORY'],
  [-5, 'ERR_QUARVEL_READ'],
  [-6, 'ERR_QUARVEL_WRITE'],
  [-7, 'ERR_QUARVEL_BUFFER_TOO_SMALL'],
  [-8, 'ERR_QUARVEL_INTERNAL'],
  [-9, 'ERR_QUARVEL_OPEN'],
]);

// (errno > 0, syscall, path, detail): "ENOENT: no such file or directory, open 'x'", as fs
// says it, `detail` (when given) in place of the errno's own description.
// (code < 0, message): the library's message with its code.
function makeError(number, text, path, detail) {
  if (number < 0) {
    const error = new Error(text);
    error.code = libraryCodes.get(number) || 'ERR_QUARVEL_UNKNOWN';
    return error;
  }
  const code = util.getSystemErrorName(-number);
  const known = util.getSystemErrorMap().get(-number);
  const where = path ? `, ${text} '${path}'` : `, ${text}`;
  const error = new Error(`${code}: ${detail || (known ? known[1] : 'unknown error')}${where}`);
  error.errno = -number;
  error.code = code;
  error.syscall = text;
  if (path) error.path = path;
  return error;
}

function argumentError(message) {
  const error = new TypeError(message);
  error.code = 'ERR_INVALID_ARG_TYPE';
  return error;
}

// An argument of the right type but a value the function does not know.
function argumentValueError(message) {
  const error = new TypeError(message);
  error.code = 'ERR_INVALID_ARG_VALUE';
  return error;
}

module.exports = { makeError, argumentError, argumentValueError };
