/* SPDX-License-Identifier: MIT */
/* The attributes of a whole tag, each whole (its value decoded on request) as the library
 * gives it. */
#include "attributes.h"

#include "quarvel/quarvel.h"
#include "rules.h"
#include "source.h"

/* Appends (name, value) to `list`, value None when the attribute has none. */
static int add_pair(PyObject* list, const quarvel_attribute* attribute) {
    PyObject* pair = Py_BuildValue("(y#N)", attribute->name, (Py_ssize_t)attribute->name_length,
                                   attribute->value != NULL
                                       ? PyBytes_FromStringAndSize(attribute->value, (Py_ssize_t)attribute->value_length)
                                       : Py_NewRef(Py_None));
    if (pair == NULL) return -1;
    int failed = PyList_Append(list, pair);
    Py_DECREF(pair);
    return failed;
}

/* Reads every attribute of the tag of `length` bytes fed to `reader`, each whole, into
 * `list`; 0, or -1 with an exception. */
static int read_attributes(quarvel_attributes* reader, size_t length, PyObject* list, int decode) {
    /* Room for any attribute of the tag, whole (and decoded), as the library asks. */
    const size_t size = decode ? QUARVEL_DECODE_MAX(length) : length;
    char* room = PyMem_Malloc(size > 0 ? size : 1);
    if (room == NULL) {
        PyErr_NoMemory();
        return -1;
    }
    quarvel_attribute attribute;
    int status, failed = 0;
    while (!failed && (status = quarvel_attributes_next_whole(reader, &attribute, room, size, decode)) == QUARVEL_ATTRIBUTE) {
        failed = add_pair(list, &attribute);
    }
    if (!failed && status != QUARVEL_END) failed = raise_library_error(status);
    PyMem_Free(room);
    return failed;
}

PyObject* tag_attributes(PyObject* args, PyObject* kwargs) {
    static char* words[] = {"tag", "decode", "rules", NULL};
    Py_buffer tag;
    int decode = 0, rules = QUARVEL_RULES_LISTING;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*|$pO&:attributes", words, &tag, &decode, rules_converter, &rules))
        return NULL;
    quarvel_attributes* reader;
    int status = quarvel_attributes_open(&reader);
    if (status == QUARVEL_OK) {
        status = quarvel_attributes_set_rules(reader, rules);
        if (status != QUARVEL_OK) quarvel_attributes_close(reader);
    }
    if (status != QUARVEL_OK) {
        PyBuffer_Release(&tag);
        return (raise_library_error(status), NULL);
    }
    PyObject* list = PyList_New(0);
    status = quarvel_attributes_feed(reader, tag.buf, (size_t)tag.len, 0);
    if (list != NULL && status != QUARVEL_OK) {
        raise_library_error(status);
        Py_CLEAR(list);
    }
    if (list != NULL && read_attributes(reader, (size_t)tag.len, list, decode) != 0) Py_CLEAR(list);
    quarvel_attributes_close(reader);
    PyBuffer_Release(&tag);
    return list;
}
