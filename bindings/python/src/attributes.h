/* SPDX-License-Identifier: MIT */
/* attributes.h - quarvel.attributes(): the attributes of one start tag, by the library's
 * attribute reader, as (name, value) pairs of bytes. */
#ifndef QUARVEL_PY_ATTRIBUTES_H
#define QUARVEL_PY_ATTRIBUTES_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

PyObject* tag_attributes(PyObject* args, PyObject* kwargs);

#endif
