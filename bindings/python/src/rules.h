/* SPDX-License-Identifier: MIT */
/* rules.h - the `rules` keyword of the module's functions: a name, turned into the library's
 * number for it. */
#ifndef QUARVEL_PY_RULES_H
#define QUARVEL_PY_RULES_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* rules_converter: an "O&" converter from "listing", "html" or "xml" to the QUARVEL_RULES_*
 * number at *(int*)into. Returns 1, or 0 with ValueError set for another name and TypeError
 * for an object that is no str. */
int rules_converter(PyObject* object, void* into);

#endif
