/* SPDX-License-Identifier: MIT */
/* token.h - quarvel.Token: one token, cheap to make. A token made by the iterator holds a
 * reference to the bytes object of its batch (`chunk`) and where its bytes lie in it; its
 * own bytes object is made the first time `data` is asked for, and the chunk is let go. */
#ifndef QUARVEL_PY_TOKEN_H
#define QUARVEL_PY_TOKEN_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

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

extern PyTypeObject token_type;

/* token_kind_names: fills the three kind names once; 0, or -1 with an exception set. */
int token_kind_names(void);

/* token_new: a new token over `length` bytes of `chunk` from `start` (the chunk gains a
 * reference). NULL with MemoryError set when no memory is left. */
token_object* token_new(PyObject* chunk, Py_ssize_t start, Py_ssize_t length, int kind, unsigned flags,
                        long long line, long long offset, long long column);

#endif
