/* SPDX-License-Identifier: MIT */
/* token_iterator.h - what quarvel.tokens() returns: an iterator of Token objects over one
 * source, which takes the tokens from the library a batch at a time. */
#ifndef QUARVEL_PY_TOKEN_ITERATOR_H
#define QUARVEL_PY_TOKEN_ITERATOR_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* token_iterator_type_new: the TokenIterator type of `module`; NULL with an exception set. */
PyTypeObject* token_iterator_type_new(PyObject* module);

/* tokens(source, *, rules): a new iterator of `type` over the source; NULL with the error
 * set. */
PyObject* token_iterator_new(PyTypeObject* type, PyObject* args, PyObject* kwargs);

#endif
