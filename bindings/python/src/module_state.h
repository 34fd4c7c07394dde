/* SPDX-License-Identifier: MIT */
/* module_state.h - what one instance of the module keeps: its types, its warning category and
 * the names of the token kinds. Every object reaches it through its own type, so that two
 * interpreters (or a module imported again) share nothing. */
#ifndef QUARVEL_PY_MODULE_STATE_H
#define QUARVEL_PY_MODULE_STATE_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

typedef struct {
    PyTypeObject* token_type;
    PyTypeObject* token_iterator_type;
    PyObject* data_warning;
    PyObject* kind_names[3]; /* "text", "tag" and "comment", by kind number */
} module_state;

/* A function for a type or module slot, which holds it as a void*: ISO C has no such
 * conversion, every compiler that builds Python has it, and __extension__ says it is meant. */
#define SLOT_FUNCTION(function) (__extension__(void*)(function))

/* The state of the module that made `type`, one of the module's own types. */
static inline module_state* type_state(PyTypeObject* type) { return (module_state*)PyType_GetModuleState(type); }

#endif
