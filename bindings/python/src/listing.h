/* SPDX-License-Identifier: MIT */
/* listing.h - quarvel.listing() and quarvel.list_file(): a whole input listed as the program
 * lists it, into bytes or into a path or a binary file object, with the data reports turned
 * into warnings of `warning_category`. */
#ifndef QUARVEL_PY_LISTING_H
#define QUARVEL_PY_LISTING_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

PyObject* listing_to_bytes(PyObject* warning_category, PyObject* args, PyObject* kwargs);
PyObject* listing_to_output(PyObject* warning_category, PyObject* args, PyObject* kwargs);

#endif
