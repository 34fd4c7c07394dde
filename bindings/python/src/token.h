/* SPDX-License-Identifier: MIT */
/* token.h - quarvel.Token: one token, cheap to make. A token made by the iterator holds a
 * reference to the bytes object of its batch (`chunk`) and where its bytes lie in it; its
 * own bytes object is made the first time `data` is asked for, and the chunk is let go. */
#ifndef QUARVEL_PY_TOKEN_H
#define QUARVEL_PY_TOKEN_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "module_state.h"

typedef struct {
    PyObject_HEAD
    PyObject* chunk;   /* the batch's bytes, or NULL once `data` is made */
    PyObject* data;    /* the token's bytes, or NULL until asked for */
    Py_ssize_t start;  /* where the token's bytes begin in `chunk` */
    Py_ssize_t length; /* how many bytes */
    int kind;          /* QUARVEL_TAG, QUARVEL_TEXT or QUARVEL_COMMENT */
    unsigned flags;    /* QUARVEL_TRUNCATED | QUARVEL_CONTINUED | QUARVEL_LINE_FEED */
    long long line, offset, column;
} token_object;

/* token_type_new: the Token type of `module`, with the kind names in its state; NULL with an
 * exception set. */
PyTypeObject* token_type_new(PyObject* module);

/* token_new: a new token of `type` over `length` bytes of `chunk` from `start` (the chunk
 * gains a reference). NULL with MemoryError set when no memory is left. */
token_object* token_new(PyTypeObject* type, PyObject* chunk, Py_ssize_t start, Py_ssize_t length, int kind, unsigned flags,
                        long long line, long long offset, long long column);

#endif
