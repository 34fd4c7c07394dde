/* SPDX-License-Identifier: MIT */
/* The attributes of a whole tag, each whole (its value decoded on request) as the library
 * gives it. */
#include "attributes.h"

#include "quarvel/quarvel.h"
#include "rules.h"
#include "source.h"

/* Appends (name, value) to `list`, value None when the attribute has none. */
static int add_pair(PyObject* list, const quarvel_attribute* attribute) {
    PyObject* name = PyBytes_FromStringAndSize(attribute->name, (Py_ssize_t)attribute->name_length);
    PyObject* value = attribute->value != NULL
                          ? PyBytes_FromStringAndSize(attribute->value, (Py_ssize_t)attribute->value_length)
                          : Py_NewRef(Py_None);
    PyObject* pair = name != NULL && value != NULL ? PyTuple_New(2) : NULL;
    if (pair == NULL) {
        Py_XDECREF(name);
        Py_XDECREF(value);
        return -1;
    }
    PyTuple_SET_ITEM(pair, 0, name);
    PyTuple_SET_ITEM(pair, 1, value);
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

/* The common call, the tag alone or with decode= and rules=, read here: the general parser
 * makes a string of each keyword's name at every call, which costs more than the tag's
 * attributes. Its steps and errors are those of the general parser (the tag, then decode,
 * then rules). 1 with the tag's buffer taken; -1 with an exception; 0, with nothing taken,
 * for any other call and a tag that is no contiguous buffer, which the general parser reads
 * (and says what is wrong with). */
static int parse_common_call(PyObject* args, PyObject* kwargs, Py_buffer* tag, int* decode, int* rules) {
    PyObject *key, *value, *decode_word = NULL, *rules_word = NULL;
    Py_ssize_t at = 0;
    if (PyTuple_GET_SIZE(args) != 1) return 0;
    while (kwargs != NULL && PyDict_Next(kwargs, &at, &key, &value)) {
        if (PyUnicode_Check(key) && PyUnicode_CompareWithASCIIString(key, "decode") == 0) {
            decode_word = value;
        } else if (PyUnicode_Check(key) && PyUnicode_CompareWithASCIIString(key, "rules") == 0) {
            rules_word = value;
        } else {
            return 0;
        }
    }
    if (PyObject_GetBuffer(PyTuple_GET_ITEM(args, 0), tag, PyBUF_SIMPLE) != 0) {
        PyErr_Clear();
        return 0;
    }
    if (!PyBuffer_IsContiguous(tag, 'C')) {
        PyBuffer_Release(tag);
        return 0;
    }
    if (decode_word != NULL && (*decode = PyObject_IsTrue(decode_word)) < 0) {
        PyBuffer_Release(tag);
        return -1;
    }
    if (rules_word != NULL && !rules_converter(rules_word, rules)) {
        PyBuffer_Release(tag);
        return -1;
    }
    return 1;
}

PyObject* tag_attributes(PyObject* args, PyObject* kwargs) {
    static char* words[] = {"tag", "decode", "rules", NULL};
    Py_buffer tag;
    int decode = 0, rules = QUARVEL_RULES_LISTING;
    const int common = parse_common_call(args, kwargs, &tag, &decode, &rules);
    if (common < 0) return NULL;
    if (common == 0 &&
        !PyArg_ParseTupleAndKeywords(args, kwargs, "y*|$pO&:attributes", words, &tag, &decode, rules_converter, &rules))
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
