/* SPDX-License-Identifier: MIT */
/* quarvel.Token: kind, data, line, offset, column and the three flags, compared by value. */
#include "token.h"

#include <string.h>

#include "quarvel/quarvel.h"

/* "text", "tag" and "comment", by kind number; interned once, shared by every token. */
static PyObject* kind_names[3];

/* Must succeed before a token is printed, asked for its kind or built by hand, since those paths
   read the table without a NULL check. An entry's index is its kind number: 0 gives "text", 1
   "tag", 2 "comment". */
int token_kind_names(void) {
    static const char* const names[3] = {"text", "tag", "comment"};
    for (int i = 0; i < 3; i++) {
        /* Entries already filled are kept, so a repeated call leaks nothing, and a call after a
           failure resumes at the first missing name. */
        if (kind_names[i] != NULL) continue;
        kind_names[i] = PyUnicode_InternFromString(names[i]);
        if (kind_names[i] == NULL) return -1;
    }
    return 0;
}

/* Tokens freed lately, to be made again without the allocator: a loop over tokens frees
 * one for each it makes. Guarded by the GIL, like every object. */
enum { spare_tokens_most = 256 };
static token_object* spare_tokens[spare_tokens_most];
static int spare_token_count;

/* Copies no bytes: the token records a range of the chunk, and token_data cuts it out later. The
   caller keeps its own reference to the chunk and must pass a range that lies inside it, because
   nothing is checked here. */
token_object* token_new(PyObject* chunk, Py_ssize_t start, Py_ssize_t length, int kind, unsigned flags,
                        long long line, long long offset, long long column) {
    /* Not tracked by the collector: a token refers to bytes objects only, so no cycle can
     * pass through it. */
    token_object* token;
    if (spare_token_count > 0) {
        /* A spare block still holds the dead token's fields. PyObject_Init renews only the object
           header, with a reference count of 1, so each field has to be assigned below. */
        token = spare_tokens[--spare_token_count];
        PyObject_Init((PyObject*)token, &token_type);
    } else {
        token = PyObject_New(token_object, &token_type);
        if (token == NULL) return NULL;
    }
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

/* Normally just one of the two references is set, chunk before the data is made and data
   afterwards, hence the XDECREFs. Both are dropped before the block is kept, so a spare holds no
   bytes alive. */
static void token_dealloc(token_object* token) {
    Py_XDECREF(token->chunk);
    Py_XDECREF(token->data);
    /* With an empty list, dropping 300 tokens in a row keeps 256 blocks and gives the other 44
       back to the allocator. */
    if (spare_token_count < spare_tokens_most) {
        spare_tokens[spare_token_count++] = token;
    } else {
        PyObject_Free(token);
    }
}

/* The token's bytes wherever they are now. */
static const char* token_bytes(const token_object* token) {
    /* Once the data exists the chunk may be NULL and start no longer applies, so data is tested
       first. */
    return token->data != NULL ? PyBytes_AS_STRING(token->data) : PyBytes_AS_STRING(token->chunk) + token->start;
}

/* Returns a new reference. The first call settles the bytes for good, and later calls return the
   same object. */
static PyObject* token_data(token_object* token, void* unused) {
    (void)unused;
    if (token->data == NULL) {
        /* In a chunk of 10 bytes, start 0 and length 10 hands the token's chunk reference over to
           data, while start 4 and length 3 copies bytes 4 to 6. */
        if (token->start == 0 && token->length == PyBytes_GET_SIZE(token->chunk)) {
            token->data = token->chunk;  /* the whole chunk: no copy */
            token->chunk = NULL;
        } else {
            token->data = PyBytes_FromStringAndSize(PyBytes_AS_STRING(token->chunk) + token->start, token->length);
            /* The chunk is still held here, so the token stays intact and a later call can try
               again. */
            if (token->data == NULL) return NULL;
            Py_CLEAR(token->chunk);  /* the batch may go once its tokens have their bytes */
        }
    }
    Py_INCREF(token->data);
    return token->data;
}

static PyObject* token_kind(token_object* token, void* unused) {
    (void)unused;
    PyObject* name = kind_names[token->kind];
    Py_INCREF(name);
    return name;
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

/* One getter serves the three flags: the closure pointer carries the bit mask itself, not an
   address, and is cast back to a number here. */
static PyObject* token_flag(token_object* token, void* flag) {
    return PyBool_FromLong((token->flags & (unsigned)(size_t)flag) != 0);
}

/* No entry has a setter, so the attributes are read-only from Python. The hash relies on that, as
   a token used as a dictionary key must not change. */
static PyGetSetDef token_getset[] = {
    {"kind", (getter)token_kind, NULL, "'tag', 'text' or 'comment'.", NULL},
    {"data", (getter)token_data, NULL,
     "The token's bytes, as the library gives them: zero bytes raw, CR LF and a lone CR as one\n"
     "line feed, which is then the last byte.",
     NULL},
    {"line", (getter)token_line, NULL, "The input line the token begins on, from 1.", NULL},
    {"offset", (getter)token_offset, NULL,
     "The byte offset of the token's first input byte, from 0 (every byte counted, a CR too).", NULL},
    {"column", (getter)token_column, NULL, "The byte column of that byte within its line, from 1.", NULL},
    {"truncated", (getter)token_flag, NULL, "Whether the token was cut and goes on in the next token.",
     (void*)(size_t)QUARVEL_TRUNCATED},
    {"continued", (getter)token_flag, NULL, "Whether the token goes on from the previous, cut token.",
     (void*)(size_t)QUARVEL_CONTINUED},
    {"line_feed", (getter)token_flag, NULL, "Whether a line feed ended the token (it is then the last byte of data).",
     (void*)(size_t)QUARVEL_LINE_FEED},
    {NULL, NULL, NULL, NULL, NULL},
};

/* Goes through token_data, so printing a token also makes its bytes object and lets the chunk go. */
static PyObject* token_repr(token_object* token) {
    PyObject* data = token_data(token, NULL);
    if (data == NULL) return NULL;
    PyObject* repr = PyUnicode_FromFormat(
        "Token(kind=%R, data=%R, line=%lld, offset=%lld, column=%lld, truncated=%s, continued=%s, line_feed=%s)",
        kind_names[token->kind], data, token->line, token->offset, token->column,
        token->flags & QUARVEL_TRUNCATED ? "True" : "False", token->flags & QUARVEL_CONTINUED ? "True" : "False",
        token->flags & QUARVEL_LINE_FEED ? "True" : "False");
    Py_DECREF(data);
    return repr;
}

static PyObject* token_richcompare(PyObject* a, PyObject* b, int op) {
    /* Tokens have no order: for < and the like, or for an operand of another type, NotImplemented
       lets Python try the other side and then apply its default. */
    if ((op != Py_EQ && op != Py_NE) || !PyObject_TypeCheck(a, &token_type) || !PyObject_TypeCheck(b, &token_type)) {
        Py_RETURN_NOTIMPLEMENTED;
    }
    const token_object* x = (const token_object*)a;
    const token_object* y = (const token_object*)b;
    /* The cheap number fields come first, and the equal lengths make the memcmp stay within both
       ranges. token_bytes reads in place, so comparing creates no bytes object. */
    int equal = x->kind == y->kind && x->flags == y->flags && x->line == y->line && x->offset == y->offset &&
                x->column == y->column && x->length == y->length &&
                memcmp(token_bytes(x), token_bytes(y), (size_t)x->length) == 0;
    return PyBool_FromLong(op == Py_EQ ? equal : !equal);
}

/* Covers the same fields as the comparison, the length being implied by the data, so equal tokens
   hash alike whether or not their bytes were already made. */
static Py_hash_t token_hash(token_object* token) {
    PyObject* data = token_data(token, NULL);
    if (data == NULL) return -1;
    Py_hash_t hash = PyObject_Hash(data);
    Py_DECREF(data);
    if (hash == -1) return -1;
    Py_uhash_t mixed = (Py_uhash_t)hash;
    const long long parts[5] = {token->kind, (long long)token->flags, token->line, token->offset, token->column};
    for (int i = 0; i < 5; i++) mixed = mixed * 1000003u ^ (Py_uhash_t)parts[i];
    /* A hash function returns -1 only to report an error, so a real result of -1 becomes -2. */
    return mixed == (Py_uhash_t)-1 ? -2 : (Py_hash_t)mixed;
}

/* Token(kind, data, line=1, offset=0, column=1, truncated=False, continued=False,
 * line_feed=False): a token made by hand, for comparing with what the reader gives. */
static PyObject* token_construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static char* words[] = {"kind", "data", "line", "offset", "column", "truncated", "continued", "line_feed", NULL};
    const char* kind_name;
    Py_buffer data;
    long long line = 1, offset = 0, column = 1;
    int truncated = 0, continued = 0, line_feed = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "sy*|LLLppp:Token", words, &kind_name, &data, &line, &offset,
                                     &column, &truncated, &continued, &line_feed)) {
        return NULL;
    }
    int kind = -1;
    /* The index of the matching name is the kind number; kind stays -1 when none matches. */
    for (int i = 0; i < 3; i++) {
        if (strcmp(kind_name, PyUnicode_AsUTF8(kind_names[i])) == 0) kind = i;
    }
    PyObject* bytes = kind < 0 ? NULL : PyBytes_FromStringAndSize(data.buf, data.len);
    /* The buffer is released once for every outcome, before the error checks. kind_name stays
       usable in the message because it points into the argument string, not into this buffer. */
    PyBuffer_Release(&data);
    if (kind < 0) {
        PyErr_Format(PyExc_ValueError, "kind must be 'tag', 'text' or 'comment', not '%s'", kind_name);
        return NULL;
    }
    if (bytes == NULL) return NULL;
    (void)type;
    unsigned flags = (truncated ? QUARVEL_TRUNCATED : 0u) | (continued ? QUARVEL_CONTINUED : 0u) |
                     (line_feed ? QUARVEL_LINE_FEED : 0u);
    /* The range is the whole object, so the first request for data takes it over without a copy. */
    token_object* token = token_new(bytes, 0, PyBytes_GET_SIZE(bytes), kind, flags, line, offset, column);
    /* The token holds its own reference by now; if token_new failed, this frees the bytes and NULL
       is returned. */
    Py_DECREF(bytes);
    return (PyObject*)token;
}

/* Without the base type flag Python code cannot subclass it, so each token has the same size and
   any spare block fits the next one. The missing GC flag matches the plain PyObject_New in
   token_new. */
PyTypeObject token_type = {
    PyVarObject_HEAD_INIT(NULL, 0)
    .tp_name = "quarvel.Token",
    .tp_basicsize = sizeof(token_object),
    .tp_dealloc = (destructor)token_dealloc,
    .tp_repr = (reprfunc)token_repr,
    .tp_hash = (hashfunc)token_hash,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_doc = "Token(kind, data, line=1, offset=0, column=1, truncated=False, continued=False, line_feed=False)\n"
              "--\n\n"
              "One token of an input: a tag, a comment line or a text. Tokens compare equal when\n"
              "every field is equal, and can be hashed. The reader makes them; the constructor is\n"
              "for making expected tokens by hand.",
    .tp_richcompare = token_richcompare,
    .tp_getset = token_getset,
    .tp_new = token_construct,
};
