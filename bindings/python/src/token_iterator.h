/* SPDX-License-Identifier: MIT */
/* token_iterator.h - what quarvel.tokens() returns: an iterator of Token objects over one
 * source, which takes the tokens from the library a batch at a time. */
#ifndef QUARVEL_PY_TOKEN_ITERATOR_H
#define QUARVEL_PY_TOKEN_ITERATOR_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

extern PyTypeObject token_iterator_type;

/* tokens(source, *, rules): a new iterator over the source; NULL with the error set. */
PyObject* token_iterator_new(PyObject* args, PyObject* kwargs);

#endif
