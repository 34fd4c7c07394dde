/* SPDX-License-Identifier: MIT */
/* Python inputs turned into lexers: paths, bytes-like content and binary file objects. */
#include "source.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* ---- Paths ------------------------------------------------------------------------- */

/* The lexer's read function over a FIFO or a device that the source opened. It runs with the
 * GIL released; a read that a signal interrupted runs the signal's Python handler first (with
 * the GIL), so that Ctrl-C is heard while a slow writer keeps the read waiting: the handler's
 * exception (KeyboardInterrupt) ends the input and is raised. */
static ptrdiff_t read_descriptor(void* context, unsigned char* into, size_t most) {
    source* src = (source*)context;
    for (;;) {
        ssize_t got = read(src->fd, into, most);
        if (got >= 0) return (ptrdiff_t)got;
        if (errno != EINTR) {
            src->read_errno = errno;
            return -1;
        }
        PyGILState_STATE gil = PyGILState_Ensure();
        const int failed = PyErr_CheckSignals();
        if (failed) src->error = take_exception();
        PyGILState_Release(gil);
        if (failed) return -1;
    }
}

/* Opens a FIFO or a device by name, its Python signal handlers heard while open() waits (a
 * FIFO's for its writer). 0, or -1 with the exception set. */
static int open_waiting(source* src, PyObject* name) {
    for (;;) {
        int fd, error;
        Py_BEGIN_ALLOW_THREADS
        fd = open(PyBytes_AS_STRING(src->name_fs), O_RDONLY | O_CLOEXEC);
        error = errno;
        Py_END_ALLOW_THREADS
        if (fd >= 0) {
            src->fd = fd;
            return 0;
        }
        if (error != EINTR) {
            errno = error;
            PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name);
            return -1;
        }
        if (PyErr_CheckSignals() != 0) return -1;
    }
}

/* Opens the path `object` (a str, or what os.fspath makes of an os.PathLike) for reading: a
 * file by the library (with the read-ahead thread of a large one, and a folder refused),
 * a FIFO or a device by the source itself, whose reads must let Python's signal handlers run,
 * where the library's would wait on through a signal. */
static int open_path(source* src, PyObject* object) {
    PyObject *name, *name_fs;
    if (path_names(object, &name, &name_fs) != 0) return -1;
    src->kind = SOURCE_PATH;
    src->name = name;
    src->name_fs = name_fs;
    struct stat status;
    int waits;
    Py_BEGIN_ALLOW_THREADS
    waits = stat(PyBytes_AS_STRING(name_fs), &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) ||
                                                               S_ISSOCK(status.st_mode));
    Py_END_ALLOW_THREADS
    int opened = QUARVEL_OK;
    if (waits) {
        if (open_waiting(src, name) != 0) opened = QUARVEL_ERROR_OPEN;
    } else {
        Py_BEGIN_ALLOW_THREADS
        opened = quarvel_open_path(&src->lexer, PyBytes_AS_STRING(name_fs));
        Py_END_ALLOW_THREADS
        if (opened == QUARVEL_ERROR_OPEN) PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name);
        if (opened != QUARVEL_OK && opened != QUARVEL_ERROR_OPEN) raise_library_error(opened);
    }
    if (opened == QUARVEL_OK) return 0;
    source_close(src);
    return -1;
}

/* ---- File objects ------------------------------------------------------------------ */

/* Calls readinto() on a bytearray of ours and copies what came: the file object never
 * sees the lexer's memory, so a view of it that the object kept could do no harm. */
static ptrdiff_t read_into(source* src, unsigned char* into, size_t most) {
    Py_ssize_t size = most > (size_t)PY_SSIZE_T_MAX ? PY_SSIZE_T_MAX : (Py_ssize_t)most;
    if (src->buffer == NULL || PyByteArray_GET_SIZE(src->buffer) != size) {
        Py_CLEAR(src->buffer);
        src->buffer = PyByteArray_FromStringAndSize(NULL, size);
        if (src->buffer == NULL) return -1;
    }
    PyObject* result = PyObject_CallOneArg(src->method, src->buffer);
    if (result == NULL) return -1;
    if (result == Py_None) {
        Py_DECREF(result);
        PyErr_SetString(PyExc_BlockingIOError, "the file object had no bytes ready (it is non-blocking)");
        return -1;
    }
    Py_ssize_t got = PyNumber_AsSsize_t(result, PyExc_OverflowError);
    Py_DECREF(result);
    if (got == -1 && PyErr_Occurred()) return -1;
    /* The bytearray may have been resized by the callee: take what it still holds. */
    if (got < 0 || got > size || got > PyByteArray_GET_SIZE(src->buffer)) {
        PyErr_Format(PyExc_OSError, "readinto() returned %zd for a buffer of %zd bytes", got, size);
        return -1;
    }
    memcpy(into, PyByteArray_AS_STRING(src->buffer), (size_t)got);
    return (ptrdiff_t)got;
}

/* Calls read(most) and copies the bytes-like object it returns. */
static ptrdiff_t read_bytes(source* src, unsigned char* into, size_t most) {
    Py_ssize_t size = most > (size_t)PY_SSIZE_T_MAX ? PY_SSIZE_T_MAX : (Py_ssize_t)most;
    PyObject* result = PyObject_CallFunction(src->method, "n", size);
    if (result == NULL) return -1;
    if (result == Py_None) {
        Py_DECREF(result);
        PyErr_SetString(PyExc_BlockingIOError, "the file object had no bytes ready (it is non-blocking)");
        return -1;
    }
    if (PyUnicode_Check(result)) {
        Py_DECREF(result);
        PyErr_SetString(PyExc_TypeError, "the file object's read() returned str: open it in binary mode");
        return -1;
    }
    Py_buffer view;
    if (PyObject_GetBuffer(result, &view, PyBUF_SIMPLE) != 0) {
        Py_DECREF(result);
        return -1;
    }
    ptrdiff_t got = -1;
    if (view.len > size) {
        PyErr_Format(PyExc_OSError, "read(%zd) returned %zd bytes", size, view.len);
    } else {
        memcpy(into, view.buf, (size_t)view.len);
        got = (ptrdiff_t)view.len;
    }
    PyBuffer_Release(&view);
    Py_DECREF(result);
    return got;
}

/* The lexer's read function over a file object. It may be called from a thread that does
 * not hold the GIL (a listing runs with it released), so it takes the GIL itself. A
 * failure keeps the exception for source_raise: it is raised, never dropped. */
static ptrdiff_t read_file_object(void* context, unsigned char* into, size_t most) {
    source* src = (source*)context;
    PyGILState_STATE gil = PyGILState_Ensure();
    ptrdiff_t got = src->into ? read_into(src, into, most) : read_bytes(src, into, most);
    if (got < 0 && src->error == NULL) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_OSError, "reading the file object failed");
        src->error = take_exception();
    }
    PyGILState_Release(gil);
    return got;
}

static int open_file_object(source* src, PyObject* object, PyObject* method, int into) {
    src->kind = SOURCE_FILE;
    Py_INCREF(object);
    src->file = object;
    src->method = method;
    src->into = into;
    return 0;
}

/* The attribute `name` of `object` at *method, or NULL when it has none; -1 on another error. */
static int lookup_method(PyObject* object, const char* name, PyObject** method) {
    *method = PyObject_GetAttrString(object, name);
    if (*method != NULL) return 0;
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
    PyErr_Clear();
    return 0;
}

/* ---- Sources ------------------------------------------------------------------------ */

int source_open(source* src, PyObject* object) {
    memset(src, 0, sizeof *src);
    src->fd = -1;
    if (PyBytes_Check(object)) {
        /* Immutable: read in place. */
        src->kind = SOURCE_MEMORY;
        Py_INCREF(object);
        src->bytes = object;
        return 0;
    }
    if (PyObject_CheckBuffer(object)) {
        /* A bytearray or memoryview may change under the lexer: read a copy. */
        src->bytes = PyBytes_FromObject(object);
        if (src->bytes == NULL) return -1;
        src->kind = SOURCE_MEMORY;
        return 0;
    }
    if (is_path(object)) return open_path(src, object);
    PyObject* method;
    if (lookup_method(object, "readinto", &method) < 0) return -1;
    if (method != NULL) return open_file_object(src, object, method, 1);
    if (lookup_method(object, "read", &method) < 0) return -1;
    if (method != NULL) return open_file_object(src, object, method, 0);
    PyErr_Format(PyExc_TypeError,
                 "the source must be a path (str or os.PathLike), bytes-like content or a binary "
                 "file object (with readinto or read), not %.200s",
                 Py_TYPE(object)->tp_name);
    return -1;
}

/* Where a file object stands, at *position: tell() when seekable() says it can tell, else 0.
 * 0, or -1 with the exception that seekable() or tell() raised. */
static int file_position(source* src, long long* position) {
    *position = 0;
    PyObject* seekable = PyObject_CallMethod(src->file, "seekable", NULL);
    if (seekable == NULL) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
        PyErr_Clear();
        return 0;
    }
    const int can_tell = PyObject_IsTrue(seekable);
    Py_DECREF(seekable);
    if (can_tell <= 0) return can_tell;
    PyObject* told = PyObject_CallMethod(src->file, "tell", NULL);
    if (told == NULL) return -1;
    *position = PyLong_AsLongLong(told);
    Py_DECREF(told);
    return *position == -1 && PyErr_Occurred() ? -1 : 0;
}

/* A file object read from where it stands: the lexer's offsets count from there. */
static int count_from_position(source* src, quarvel_lexer* lexer) {
    long long position;
    if (file_position(src, &position) < 0) return -1;
    if (position <= 0) return 0;
    const int status = quarvel_set_offset_base(lexer, position);
    return status == QUARVEL_OK ? 0 : raise_library_error(status);
}

int source_lexer(source* src, int rules, quarvel_lexer** lexer) {
    int status = QUARVEL_ERROR_INTERNAL;
    switch (src->kind) {
    case SOURCE_MEMORY:
        status = quarvel_open_memory(lexer, PyBytes_AS_STRING(src->bytes), (size_t)PyBytes_GET_SIZE(src->bytes));
        break;
    case SOURCE_PATH:
        if (src->lexer != NULL) {
            /* Opened with the path: the lexer is the caller's from now on. */
            *lexer = src->lexer;
            src->lexer = NULL;
            status = QUARVEL_OK;
            break;
        }
        status = quarvel_open_function(lexer, read_descriptor, src);
        break;
    case SOURCE_FILE:
        status = quarvel_open_function(lexer, read_file_object, src);
        break;
    case SOURCE_NONE:
        break;
    }
    if (status == QUARVEL_OK) status = quarvel_set_rules(*lexer, rules);
    if (status != QUARVEL_OK) {
        quarvel_close(*lexer);
        *lexer = NULL;
        return raise_library_error(status);
    }
    if (src->kind == SOURCE_FILE && count_from_position(src, *lexer) < 0) {
        quarvel_close(*lexer);
        *lexer = NULL;
        return -1;
    }
    return 0;
}

int source_needs_gil(const source* src) { return src->kind == SOURCE_FILE; }

PyObject* take_exception(void) {
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback != NULL && value != NULL) PyException_SetTraceback(value, traceback);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
    return value;
}

void raise_kept(PyObject* error) {
    PyErr_Restore(Py_NewRef((PyObject*)Py_TYPE(error)), error, PyException_GetTraceback(error));
}

int is_path(PyObject* object) {
    return PyUnicode_Check(object) || PyObject_HasAttrString((PyObject*)Py_TYPE(object), "__fspath__");
}

int path_names(PyObject* object, PyObject** name, PyObject** name_fs) {
    *name = PyOS_FSPath(object);
    if (*name == NULL) return -1;
    *name_fs = NULL;
    if (PyUnicode_FSConverter(*name, name_fs)) return 0;
    Py_CLEAR(*name);
    return -1;
}

int raise_library_error(int status) {
    if (status == QUARVEL_ERROR_NO_MEMORY) {
        PyErr_NoMemory();
    } else {
        PyErr_Format(PyExc_SystemError, "the quarvel library failed: %s (%d)", quarvel_error_message(status), status);
    }
    return -1;
}

int source_raise(source* src, int status, const quarvel_lexer* lexer) {
    if (status != QUARVEL_ERROR_READ) return raise_library_error(status);
    if (src->error != NULL) {
        /* The file object's own exception, with its traceback. */
        raise_kept(src->error);
        src->error = NULL;
        return -1;
    }
    const int error_number = src->fd >= 0 ? src->read_errno : quarvel_errno(lexer);
    if (src->kind == SOURCE_PATH && error_number != 0) {
        errno = error_number;
        PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, src->name);
        return -1;
    }
    PyErr_SetString(PyExc_OSError, quarvel_error_message(status));
    return -1;
}

const char* source_display_name(const source* src) {
    return src->name_fs != NULL ? PyBytes_AS_STRING(src->name_fs) : "-";
}

void source_close(source* src) {
    if (src->lexer != NULL) {
        quarvel_close(src->lexer);
        src->lexer = NULL;
    }
    if (src->fd >= 0) {
        close(src->fd);
        src->fd = -1;
    }
    Py_CLEAR(src->name);
    Py_CLEAR(src->name_fs);
    Py_CLEAR(src->bytes);
    Py_CLEAR(src->file);
    Py_CLEAR(src->method);
    Py_CLEAR(src->buffer);
    Py_CLEAR(src->error);
    src->kind = SOURCE_NONE;
}

int source_traverse(source* src, visitproc visit, void* arg) {
    Py_VISIT(src->file);
    Py_VISIT(src->method);
    Py_VISIT(src->error);
    return 0;
}
