/* SPDX-License-Identifier: MIT */
/* The text of a page. The extractor runs with the GIL released, so it cannot make Python
 * objects as it goes: it hands its bytes to a growing buffer of ours, which becomes the
 * result once it is done. A file object's reads take the GIL back for each block, as they
 * do for a listing. */
#include "text.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "source.h"

typedef struct {
    char* bytes;
    size_t size;
    size_t room;
} text_buffer;

/* The extractor's write function: appends, doubling the room. Nonzero, which stops the
 * extraction, only when memory runs out or the text would be too long for a bytes object. */
static int append_text(void* context, const void* bytes, size_t size) {
    text_buffer* out = (text_buffer*)context;
    if (size > (size_t)PY_SSIZE_T_MAX - out->size) return 1;
    if (size > out->room - out->size) {
        size_t room = out->room != 0 ? out->room : 64 * 1024;
        while (room - out->size < size) {
            if (room > SIZE_MAX / 2) return 1;
            room *= 2;
        }
        char* grown = (char*)realloc(out->bytes, room);
        if (grown == NULL) return 1;
        out->bytes = grown;
        out->room = room;
    }
    memcpy(out->bytes + out->size, bytes, size);
    out->size += size;
    return 0;
}

PyObject* text_of_source(PyObject* object) {
    source src;
    if (source_open(&src, object) != 0) return NULL;
    quarvel_lexer* lexer;
    if (source_lexer(&src, QUARVEL_RULES_HTML, &lexer) != 0) {
        source_close(&src);
        return NULL;
    }
    text_buffer out = {NULL, 0, 0};
    int status;
    Py_BEGIN_ALLOW_THREADS
    status = quarvel_text(lexer, append_text, &out);
    Py_END_ALLOW_THREADS
    PyObject* result = NULL;
    if (status == QUARVEL_OK) {
        result = PyBytes_FromStringAndSize(out.bytes, (Py_ssize_t)out.size);
    } else if (status == QUARVEL_ERROR_WRITE) {
        PyErr_NoMemory(); /* the buffer above is the only writer */
    } else {
        source_raise(&src, status, lexer);
    }
    quarvel_close(lexer);
    free(out.bytes);
    source_close(&src);
    return result;
}
