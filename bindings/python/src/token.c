/* SPDX-License-Identifier: MIT */
/* quarvel.Token: kind, data, line, offset, column and the three flags, compared by value. */
#include "token.h"

#include <string.h>

#include "quarvel/quarvel.h"

/* Gives Python a read-only token whose bytes stay inside a shared chunk until something needs them
   as an object of their own. A token holds either the chunk or its own data, and token_data makes
   the one switch between them; repr and hash go through it too, while comparison reads the bytes
   wherever they lie. Tokens come from the iterator's batches or from the Python constructor, and
   both end in token_new. It checks nothing, so a caller must pass a range that lies within the
   chunk and a kind from 0 to 2, since the kind later indexes the module's name table. */
token_object* token_new(PyTypeObject* type, PyObject* chunk, Py_ssize_t start, Py_ssize_t length, int kind,
                        unsigned flags, long long line, long long offset, long long column) {
    /* Not tracked by the collector: a token refers to bytes objects and its type only, and
     * neither can lead back to it. */
    token_object* token = PyObject_New(token_object, type);
    if (token == NULL) return NULL;
    Py_INCREF(chunk);
    token->chunk = chunk;
    token->data = NULL;
    token->start = start;
    token->length = length;
    token->kind = kind;
    token->flags = flags;
    token->line = line;
    token->offset = offset;
    token->column = column;
    return token;
}

/* At most one of the two references is set here, hence the XDECREFs. The type is read first
   because the token's header cannot be read once tp_free has run, and it is released last because
   tp_free is reached through it. */
static void token_dealloc(token_object* token) {
    PyTypeObject* type = Py_TYPE(token);
    Py_XDECREF(token->chunk);
    Py_XDECREF(token->data);
    type->tp_free(token);
    Py_DECREF(type); /* an instance of a heap type holds a reference to it */
}

/* The name of the token's kind, shared by every token of its module. */
static PyObject* kind_name(token_object* token) { return type_state(Py_TYPE(token))->kind_names[token->kind]; }

/* The token's bytes wherever they are now. */
static const char* token_bytes(const token_object* token) {
    return token->data != NULL ? PyBytes_AS_STRING(token->data) : PyBytes_AS_STRING(token->chunk) + token->start;
}

/* Returns a new reference, making the token's own bytes object on the first call and giving the
   same object afterwards. For a token at start 4 with length 3 in a 10-byte chunk, bytes 4 to 6
   are copied and the chunk is released. */
static PyObject* token_data(token_object* token, void* unused) {
    (void)unused;
    if (token->data == NULL) {
        if (token->start == 0 && token->length == PyBytes_GET_SIZE(token->chunk)) {
            /* The token's reference moves from one field to the other, so no count changes;
               clearing the chunk field keeps dealloc from releasing the object twice. */
            token->data = token->chunk;  /* the whole chunk: no copy */
            token->chunk = NULL;
        } else {
            token->data = PyBytes_FromStringAndSize(PyBytes_AS_STRING(token->chunk) + token->start, token->length);
            /* The chunk is still held at this point, so the token stays usable and a later call
               can try again. */
            if (token->data == NULL) return NULL;
            Py_CLEAR(token->chunk);  /* the batch may go once its tokens have their bytes */
        }
    }
    Py_INCREF(token->data);
    return token->data;
}

static PyObject* token_kind(token_object* token, void* unused) {
    (void)unused;
    /* kind_name lends the reference held by the module state, while a getter must return one that
       the caller owns. */
    return Py_NewRef(kind_name(token));
}

static PyObject* token_line(token_object* token, void* unused) {
    (void)unused;
    return PyLong_FromLongLong(token->line);
}

static PyObject* token_offset(token_object* token, void* unused) {
    (void)unused;
    return PyLong_FromLongLong(token->offset);
}

static PyObject* token_column(token_object* token, void* unused) {
    (void)unused;
    return PyLong_FromLongLong(token->column);
}

/* One getter serves three attributes: the closure pointer in token_getset is no address but the
   flag's bit mask, cast back to a number here. */
static PyObject* token_flag(token_object* token, void* flag) {
    return PyBool_FromLong((token->flags & (unsigned)(size_t)flag) != 0);
}

static PyGetSetDef token_getset[] = {
    {"kind", (getter)token_kind, NULL, "'tag', 'text' or 'comment'.", NULL},
    {"data", (getter)token_data, NULL,
     "The token's bytes, as the library gives them: zero bytes raw, CR LF and a lone CR as one\n"
     "line feed. Under the listing rules that line feed is the last byte; under the 'html' and\n"
     "'xml' rules a tag may also hold line feeds before its last byte (see tokens()).",
     NULL},
    {"line", (getter)token_line, NULL, "The input line the token begins on, from 1.", NULL},
    {"offset", (getter)token_offset, NULL,
     "The byte offset of the token's first input byte, from 0, or from where a seekable file\n"
     "object stood (every byte counted, a CR too).", NULL},
    {"column", (getter)token_column, NULL, "The byte column of that byte within its line, from 1.", NULL},
    {"truncated", (getter)token_flag, NULL, "Whether the token was cut and goes on in the next token.",
     (void*)(size_t)QUARVEL_TRUNCATED},
    {"continued", (getter)token_flag, NULL, "Whether the token goes on from the previous, cut token.",
     (void*)(size_t)QUARVEL_CONTINUED},
    {"line_feed", (getter)token_flag, NULL, "Whether a line feed ended the token (it is then the last byte of data).",
     (void*)(size_t)QUARVEL_LINE_FEED},
    {NULL, NULL, NULL, NULL, NULL},
};

/* Asking for the repr has the same effect as reading data: the token gets its own bytes object and
   lets its chunk go. */
static PyObject* token_repr(token_object* token) {
    PyObject* data = token_data(token, NULL);
    if (data == NULL) return NULL;
    PyObject* repr = PyUnicode_FromFormat(
        "Token(kind=%R, data=%R, line=%lld, offset=%lld, column=%lld, truncated=%s, continued=%s, line_feed=%s)",
        kind_name(token), data, token->line, token->offset, token->column,
        token->flags & QUARVEL_TRUNCATED ? "True" : "False", token->flags & QUARVEL_CONTINUED ? "True" : "False",
        token->flags & QUARVEL_LINE_FEED ? "True" : "False");
    Py_DECREF(data);
    return repr;
}

static PyObject* token_richcompare(PyObject* a, PyObject* b, int op) {
    /* Tokens of the module, whichever instance of it made them (the type cannot be subclassed). */
    if ((op != Py_EQ && op != Py_NE) || Py_TYPE(a)->tp_richcompare != token_richcompare ||
        Py_TYPE(b)->tp_richcompare != token_richcompare) {
        Py_RETURN_NOTIMPLEMENTED;
    }
    const token_object* x = (const token_object*)a;
    const token_object* y = (const token_object*)b;
    /* Lengths are compared before memcmp, so it never reads past the shorter token. token_bytes
       allocates nothing, and a token still in its chunk can equal one that has its own data. */
    int equal = x->kind == y->kind && x->flags == y->flags && x->line == y->line && x->offset == y->offset &&
                x->column == y->column && x->length == y->length &&
                memcmp(token_bytes(x), token_bytes(y), (size_t)x->length) == 0;
    return PyBool_FromLong(op == Py_EQ ? equal : !equal);
}

/* Covers the same values as the comparison, the length being implied by the bytes, so equal tokens
   hash alike. Only the storage changes when token_data runs, not the hash. */
static Py_hash_t token_hash(token_object* token) {
    PyObject* data = token_data(token, NULL);
    if (data == NULL) return -1;
    Py_hash_t hash = PyObject_Hash(data);
    Py_DECREF(data);
    if (hash == -1) return -1;
    Py_uhash_t mixed = (Py_uhash_t)hash;
    const long long parts[5] = {token->kind, (long long)token->flags, token->line, token->offset, token->column};
    /* Multiplication binds tighter than ^, and unsigned arithmetic wraps without undefined
       behaviour. A running value of 1 and a part of 2 give 1000003 ^ 2 = 1000001. Multiplying at
       each step makes the order of the parts count. */
    for (int i = 0; i < 5; i++) mixed = mixed * 1000003u ^ (Py_uhash_t)parts[i];
    /* Python reserves -1 from a hash function for an error, so a mix that lands on it becomes -2. */
    return mixed == (Py_uhash_t)-1 ? -2 : (Py_hash_t)mixed;
}

/* Token(kind, data, line=1, offset=0, column=1, truncated=False, continued=False,
 * line_feed=False): a token made by hand, for comparing with what the reader gives. */
static PyObject* token_construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static char* words[] = {"kind", "data", "line", "offset", "column", "truncated", "continued", "line_feed", NULL};
    const char* kind_word;
    Py_buffer data;
    long long line = 1, offset = 0, column = 1;
    int truncated = 0, continued = 0, line_feed = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "sy*|LLLppp:Token", words, &kind_word, &data, &line, &offset,
                                     &column, &truncated, &continued, &line_feed)) {
        return NULL;
    }
    int kind = -1;
    for (int i = 0; i < 3; i++) {
        /* The position of the matching name becomes the kind number, the same index that kind_name
           uses to get the name back. */
        if (strcmp(kind_word, PyUnicode_AsUTF8(type_state(type)->kind_names[i])) == 0) kind = i;
    }
    /* The content is copied because the caller's buffer, perhaps a mutable bytearray, is only held
       until the release below. An unknown kind skips the copy, so its error path has no object to
       free. */
    PyObject* bytes = kind < 0 ? NULL : PyBytes_FromStringAndSize(data.buf, data.len);
    PyBuffer_Release(&data);
    if (kind < 0) {
        PyErr_Format(PyExc_ValueError, "kind must be 'tag', 'text' or 'comment', not '%s'", kind_word);
        return NULL;
    }
    if (bytes == NULL) return NULL;
    unsigned flags = (truncated ? QUARVEL_TRUNCATED : 0u) | (continued ? QUARVEL_CONTINUED : 0u) |
                     (line_feed ? QUARVEL_LINE_FEED : 0u);
    token_object* token = token_new(type, bytes, 0, PyBytes_GET_SIZE(bytes), kind, flags, line, offset, column);
    /* token_new took its own reference, so the token is now the only holder here; if it failed,
       this frees the bytes and NULL is returned. As the token spans the whole object, token_data
       later hands it over without a copy. */
    Py_DECREF(bytes);
    return (PyObject*)token;
}

static PyType_Slot token_slots[] = {
    {Py_tp_dealloc, SLOT_FUNCTION(token_dealloc)},
    {Py_tp_repr, SLOT_FUNCTION(token_repr)},
    {Py_tp_hash, SLOT_FUNCTION(token_hash)},
    {Py_tp_doc, "Token(kind, data, line=1, offset=0, column=1, truncated=False, continued=False, line_feed=False)\n"
                "--\n\n"
                "One token of an input: a tag, a comment line or a text. Tokens compare equal when\n"
                "every field is equal, and can be hashed. The reader makes them; the constructor is\n"
                "for making expected tokens by hand."},
    {Py_tp_richcompare, SLOT_FUNCTION(token_richcompare)},
    {Py_tp_getset, token_getset},
    {Py_tp_new, SLOT_FUNCTION(token_construct)},
    {0, NULL},
};

/* Leaving out Py_TPFLAGS_HAVE_GC matches the PyObject_New in token_new; a collected type would
   need the GC allocator and a traverse function. Leaving out Py_TPFLAGS_BASETYPE is what forbids
   subclasses. */
static PyType_Spec token_spec = {
    .name = "quarvel.Token",
    .basicsize = sizeof(token_object),
    .flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
    .slots = token_slots,
};

PyTypeObject* token_type_new(PyObject* module) {
    static const char* const names[3] = {"text", "tag", "comment"};
    module_state* state = (module_state*)PyModule_GetState(module);
    for (int i = 0; i < 3; i++) {
        /* The state owns these references and the tokens borrow them, so the names must outlive
           every token of the module. */
        state->kind_names[i] = PyUnicode_InternFromString(names[i]);
        if (state->kind_names[i] == NULL) return NULL;
    }
    return (PyTypeObject*)PyType_FromModuleAndSpec(module, &token_spec, NULL);
}
