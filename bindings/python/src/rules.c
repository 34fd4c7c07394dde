/* SPDX-License-Identifier: MIT */
#include "rules.h"

#include "quarvel/quarvel.h"

/* Turns a Python `rules` argument into the library's number by comparing it, case included, with
   the names in a small table. */
static const struct {
    const char* name;
    int rules;
} known_rules[] = {
    {"listing", QUARVEL_RULES_LISTING},
    {"html", QUARVEL_RULES_HTML},
    {"xml", QUARVEL_RULES_XML},
};

int rules_converter(PyObject* object, void* into) {
    if (!PyUnicode_Check(object)) {
        PyErr_Format(PyExc_TypeError, "rules must be a str, not %.200s", Py_TYPE(object)->tp_name);
        return 0;
    }
    for (size_t i = 0; i < sizeof known_rules / sizeof known_rules[0]; i++) {
        if (PyUnicode_CompareWithASCIIString(object, known_rules[i].name) == 0) {
            *(int*)into = known_rules[i].rules;
            return 1;
        }
    }
    /* The names are spelled out in this message, so a row added to the table needs a change here
       too. */
    PyErr_Format(PyExc_ValueError, "unknown rules %R: 'listing', 'html' or 'xml'", object);
    return 0;
}
