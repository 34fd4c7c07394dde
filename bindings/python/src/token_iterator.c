/* SPDX-License-Identifier: MIT */
/* The token iterator: a batch of spans from the library at a time, their bytes copied into
 * one bytes object (the chunk), and a Token per span that points into that chunk. */
#include "token_iterator.h"

#include <string.h>

#include "rules.h"
#include "source.h"
#include "token.h"

/* Tokens asked of the library at once: enough that a call's cost is spread thin, few enough
 * that a kept token holds at most a small chunk alive. */
enum { batch_tokens = 256 };

typedef enum { ITERATOR_OPEN, ITERATOR_BUSY, ITERATOR_DONE } iterator_state;

typedef struct {
    PyObject_HEAD
    source src;
    quarvel_lexer* lexer;
    iterator_state state;
    int count;         /* spans in the batch */
    int next;          /* the next span to hand out */
    PyObject* chunk;   /* the batch's bytes */
    Py_ssize_t start[batch_tokens];
    quarvel_span spans[batch_tokens];
} token_iterator;

/* Frees the lexer and lets the source go: at the end, on an error, or when dropped. */
static void iterator_finish(token_iterator* it) {
    if (it->lexer != NULL) {
        quarvel_close(it->lexer);
        it->lexer = NULL;
    }
    source_close(&it->src);
    Py_CLEAR(it->chunk);
    it->count = it->next = 0;
    it->state = ITERATOR_DONE;
}

PyObject* token_iterator_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static char* words[] = {"source", "rules", NULL};
    PyObject* object;
    int rules = QUARVEL_RULES_LISTING;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|$O&:tokens", words, &object, rules_converter, &rules)) return NULL;
    token_iterator* it = PyObject_GC_New(token_iterator, type);
    if (it == NULL) return NULL;
    memset(&it->src, 0, sizeof it->src);
    it->src.fd = -1;
    it->lexer = NULL;
    it->chunk = NULL;
    it->count = it->next = 0;
    it->state = ITERATOR_DONE;
    PyObject_GC_Track(it);
    if (source_open(&it->src, object) != 0 || source_lexer(&it->src, rules, &it->lexer) != 0) {
        Py_DECREF(it);
        return NULL;
    }
    it->state = ITERATOR_OPEN;
    return (PyObject*)it;
}

/* Reads the next batch: 1 when there is one, 0 at the end, -1 with an exception set. */
static int read_batch(token_iterator* it) {
    int status;
    it->state = ITERATOR_BUSY;  /* another thread may run while the GIL is released */
    if (source_needs_gil(&it->src)) {
        status = quarvel_next_batch(it->lexer, it->spans, batch_tokens);
    } else {
        Py_BEGIN_ALLOW_THREADS
        status = quarvel_next_batch(it->lexer, it->spans, batch_tokens);
        Py_END_ALLOW_THREADS
    }
    it->state = ITERATOR_OPEN;
    if (status == QUARVEL_END) return 0;
    if (status < 0) return source_raise(&it->src, status, it->lexer);
    /* A count from here on: QUARVEL_MORE, negative, is only a push lexer's, and the sources
     * make none. */
    if (status > batch_tokens) return raise_library_error(QUARVEL_ERROR_INTERNAL);
    /* The spans' bytes last only until the next call on the lexer: copy them, all at once. */
    Py_ssize_t total = 0;
    for (int i = 0; i < status; i++) total += (Py_ssize_t)it->spans[i].length;
    Py_CLEAR(it->chunk);
    it->chunk = PyBytes_FromStringAndSize(NULL, total);
    if (it->chunk == NULL) return -1;
    char* into = PyBytes_AS_STRING(it->chunk);
    Py_ssize_t at = 0;
    for (int i = 0; i < status; i++) {
        it->start[i] = at;
        if (it->spans[i].length > 0) memcpy(into + at, it->spans[i].bytes, it->spans[i].length);
        at += (Py_ssize_t)it->spans[i].length;
    }
    it->count = status;
    it->next = 0;
    return 1;
}

static PyObject* iterator_next(token_iterator* it) {
    if (it->next >= it->count) {
        if (it->state == ITERATOR_DONE) return NULL;
        if (it->state == ITERATOR_BUSY) {
            PyErr_SetString(PyExc_RuntimeError, "this token iterator is being read by another thread");
            return NULL;
        }
        int got = read_batch(it);
        if (got <= 0) {
            iterator_finish(it);
            return NULL;
        }
    }
    const int i = it->next++;
    const quarvel_span* span = &it->spans[i];
    return (PyObject*)token_new(type_state(Py_TYPE(it))->token_type, it->chunk, it->start[i], (Py_ssize_t)span->length, span->kind, span->flags,
                                span->line, span->offset, span->column);
}

/* close(): ends the iteration early and frees the lexer and the input at once. */
static PyObject* iterator_close(token_iterator* it, PyObject* unused) {
    (void)unused;
    if (it->state == ITERATOR_BUSY) {
        PyErr_SetString(PyExc_RuntimeError, "this token iterator is being read by another thread");
        return NULL;
    }
    iterator_finish(it);
    Py_RETURN_NONE;
}

static PyObject* iterator_enter(PyObject* it, PyObject* unused) {
    (void)unused;
    Py_INCREF(it);
    return it;
}

static PyObject* iterator_exit(token_iterator* it, PyObject* args) {
    (void)args;
    return iterator_close(it, NULL);
}

static void iterator_dealloc(token_iterator* it) {
    PyTypeObject* type = Py_TYPE(it);
    PyObject_GC_UnTrack(it);
    iterator_finish(it);
    type->tp_free(it);
    Py_DECREF(type);
}

static int iterator_traverse(token_iterator* it, visitproc visit, void* arg) {
    Py_VISIT(Py_TYPE(it));
    return source_traverse(&it->src, visit, arg);
}

static int iterator_clear(token_iterator* it) {
    if (it->state != ITERATOR_BUSY) iterator_finish(it);
    return 0;
}

static PyMethodDef iterator_methods[] = {
    {"close", (PyCFunction)iterator_close, METH_NOARGS,
     "close($self, /)\n--\n\nEnds the iteration early: frees the reader and closes the file it opened."},
    {"__enter__", (PyCFunction)iterator_enter, METH_NOARGS, "Returns the iterator itself."},
    {"__exit__", (PyCFunction)iterator_exit, METH_VARARGS, "Calls close()."},
    {NULL, NULL, 0, NULL},
};

static PyType_Slot iterator_slots[] = {
    {Py_tp_dealloc, SLOT_FUNCTION(iterator_dealloc)},
    {Py_tp_doc, "The iterator that tokens() returns: Token objects in input order. A path it opened\n"
                "is closed at the end of the input, by close(), or at the end of a with block."},
    {Py_tp_traverse, SLOT_FUNCTION(iterator_traverse)},
    {Py_tp_clear, SLOT_FUNCTION(iterator_clear)},
    {Py_tp_iter, SLOT_FUNCTION(PyObject_SelfIter)},
    {Py_tp_iternext, SLOT_FUNCTION(iterator_next)},
    {Py_tp_methods, iterator_methods},
    {0, NULL},
};

static PyType_Spec iterator_spec = {
    .name = "quarvel.TokenIterator",
    .basicsize = sizeof(token_iterator),
    /* Made by tokens() only: no constructor of its own. */
    .flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    .slots = iterator_slots,
};

PyTypeObject* token_iterator_type_new(PyObject* module) {
    return (PyTypeObject*)PyType_FromModuleAndSpec(module, &iterator_spec, NULL);
}
