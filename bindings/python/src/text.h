/* SPDX-License-Identifier: MIT */
/* text.h - quarvel.text(): the text a reader sees in a page, byte for byte as the
 * quarvel-text program writes it for that one input. */
#ifndef QUARVEL_PY_TEXT_H
#define QUARVEL_PY_TEXT_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* The text of `object`, a source as tokens() takes it, as bytes; NULL with the error set. */
PyObject* text_of_source(PyObject* object);

#endif
