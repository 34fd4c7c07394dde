/* SPDX-License-Identifier: MIT */
/* source.h - what a Python caller may hand the module as an input, turned into a lexer.
 * A source is a path (str or os.PathLike), bytes-like content, or a binary file object. The
 * source owns what the lexer reads from (the descriptor it opened, the bytes, the file
 * object) and remembers why a read failed, so that the error raised is the one that
 * happened: the errno of a path's read() (quarvel_errno), or the exception that the file
 * object, or a signal handler, raised. */
#ifndef QUARVEL_PY_SOURCE_H
#define QUARVEL_PY_SOURCE_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "quarvel/quarvel.h"

typedef enum {
    SOURCE_NONE,   /* closed, or never opened */
    SOURCE_MEMORY, /* `bytes`: an immutable bytes object, read in place */
    SOURCE_PATH,   /* `lexer`: opened by the library over a file; or `fd`: a FIFO or a
                    * device that the source opened, read with its own read function */
    SOURCE_FILE    /* `file`: a file object, read through readinto() or read() */
} source_kind;

typedef struct {
    source_kind kind;
    PyObject* name;    /* the path as str or bytes (for filename=), or NULL */
    PyObject* name_fs; /* the path as bytes in the file system's encoding, or NULL */
    PyObject* bytes;   /* SOURCE_MEMORY: the content */
    PyObject* file;    /* SOURCE_FILE: the file object */
    PyObject* method;  /* SOURCE_FILE: its bound readinto (when `into`) or read */
    PyObject* buffer;  /* SOURCE_FILE: the bytearray that readinto() fills */
    int into;          /* SOURCE_FILE: whether `method` is readinto */
    quarvel_lexer* lexer; /* SOURCE_PATH: the lexer opened over a file, until source_lexer */
    int fd;            /* SOURCE_PATH: the FIFO's or device's descriptor, or -1 */
    int read_errno;    /* SOURCE_PATH over `fd`: the errno of the read that failed, or 0 */
    PyObject* error;   /* the exception of the read that failed (a file object's, or a signal
                        * handler's), or NULL */
} source;

/* source_open: fills *src from `object`, opening a path at once. Returns 0, or -1 with an
 * exception set: TypeError for an object that is none of the kinds, the OSError subclass of
 * the failed open() with filename set (IsADirectoryError for a folder). */
int source_open(source* src, PyObject* object);

/* source_lexer: a new lexer over the source at *lexer (for a file, the one opened with it),
 * cutting by `rules` (a QUARVEL_RULES_* number); 0, or -1 with MemoryError set. */
int source_lexer(source* src, int rules, quarvel_lexer** lexer);

/* source_needs_gil: whether the lexer's reads call into Python (a file object). Reads of the
 * other kinds may run with the GIL released. */
int source_needs_gil(const source* src);

/* source_raise: sets the exception for `status`, a negative code from a call on `lexer`:
 * for QUARVEL_ERROR_READ the file object's (or signal handler's) own exception, or OSError
 * from the errno of the failed read() with filename set. Returns -1. Must hold the GIL. */
int source_raise(source* src, int status, const quarvel_lexer* lexer);

/* source_display_name: the name the data reports give the input: the path's bytes, "-"
 * for content and file objects. Valid while the source is open. */
const char* source_display_name(const source* src);

/* source_close: closes the descriptor and drops every reference; the source is then
 * SOURCE_NONE. Safe to call twice. Must hold the GIL. */
void source_close(source* src);

/* source_traverse: visits the references, for the garbage collector. */
int source_traverse(source* src, visitproc visit, void* arg);

/* Sets an exception for a code of the library that is no read failure (MemoryError for
 * QUARVEL_ERROR_NO_MEMORY, SystemError for the others); returns -1. */
int raise_library_error(int status);

/* take_exception: clears the pending exception and returns it normalized, its traceback
 * attached (a new reference), so that it can be kept and raised later; NULL when none. */
PyObject* take_exception(void);

/* raise_kept: raises an exception that take_exception kept, with its traceback (steals the
 * reference). */
void raise_kept(PyObject* error);

/* is_path: whether `object` names a file (a str or an os.PathLike); bytes are content. */
int is_path(PyObject* object);

/* path_names: os.fspath(object) at *name (str or bytes, for filename=) and its bytes in the
 * file system's encoding at *name_fs (new references); 0, or -1 with an exception set. */
int path_names(PyObject* object, PyObject** name, PyObject** name_fs);

#endif
