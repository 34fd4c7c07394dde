/* SPDX-License-Identifier: MIT */
/* The attributes of a whole tag: the reader's parts joined into one name and one value per
 * attribute, the values decoded on request. */
#include "attributes.h"

#include <string.h>

#include "quarvel/quarvel.h"
#include "rules.h"
#include "source.h"

/* Bytes gathered from the parts of one attribute. */
typedef struct {
    char* bytes;
    size_t length, room;
} gathered;

/* Makes room for `more` bytes; -1 with MemoryError set when there is none. */
static int make_room(gathered* g, size_t more) {
    if (g->room - g->length >= more) return 0;
    size_t room = g->room * 2 > g->length + more ? g->room * 2 : g->length + more + 64;
    char* bytes = PyMem_Realloc(g->bytes, room);
    if (bytes == NULL) {
        PyErr_NoMemory();
        return -1;
    }
    g->bytes = bytes;
    g->room = room;
    return 0;
}

static int append(gathered* g, const char* bytes, size_t length) {
    if (length == 0) return 0;
    if (make_room(g, length) != 0) return -1;
    memcpy(g->bytes + g->length, bytes, length);
    g->length += length;
    return 0;
}

/* Appends the part's value, decoded or as it stands. */
static int append_value(gathered* g, quarvel_attributes* reader, const quarvel_attribute* part, int decode) {
    if (!decode) return append(g, part->value, part->value_length);
    size_t most = QUARVEL_DECODE_MAX(part->value_length);
    if (make_room(g, most) != 0) return -1;
    size_t written = 0;
    int status = quarvel_attributes_decode(reader, part, g->bytes + g->length, most, &written);
    if (status != QUARVEL_OK) return raise_library_error(status);
    g->length += written;
    return 0;
}

/* Appends (name, value) to `list`, value None when the attribute has none. */
static int add_pair(PyObject* list, const gathered* name, const gathered* value, int has_value) {
    PyObject* pair = Py_BuildValue("(y#N)", name->bytes != NULL ? name->bytes : "", (Py_ssize_t)name->length,
                                   has_value ? PyBytes_FromStringAndSize(value->bytes != NULL ? value->bytes : "",
                                                                         (Py_ssize_t)value->length)
                                             : Py_NewRef(Py_None));
    if (pair == NULL) return -1;
    int failed = PyList_Append(list, pair);
    Py_DECREF(pair);
    return failed;
}

/* Reads every attribute of the tag fed to `reader` into `list`; 0, or -1 with an exception. */
static int read_attributes(quarvel_attributes* reader, PyObject* list, int decode) {
    gathered name = {NULL, 0, 0}, value = {NULL, 0, 0};
    int has_value = 0, failed = 0;
    quarvel_attribute part;
    for (;;) {
        int status = quarvel_attributes_next(reader, &part);
        if (status != QUARVEL_ATTRIBUTE) {
            /* A whole tag is fed: it never asks for more. */
            if (status != QUARVEL_END) failed = raise_library_error(status < 0 ? status : QUARVEL_ERROR_INTERNAL);
            break;
        }
        if (append(&name, part.name, part.name_length) != 0) {
            failed = -1;
            break;
        }
        if (part.value != NULL) {
            has_value = 1;
            if (append_value(&value, reader, &part, decode) != 0) {
                failed = -1;
                break;
            }
        }
        if (part.flags & QUARVEL_TRUNCATED) continue;
        if (add_pair(list, &name, &value, has_value) != 0) {
            failed = -1;
            break;
        }
        name.length = value.length = 0;
        has_value = 0;
    }
    PyMem_Free(name.bytes);
    PyMem_Free(value.bytes);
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
    if (list != NULL && read_attributes(reader, list, decode) != 0) Py_CLEAR(list);
    quarvel_attributes_close(reader);
    PyBuffer_Release(&tag);
    return list;
}
