/* SPDX-License-Identifier: MIT */
/* Whole listings. A listing into a path is the library's (quarvel_list_path, which makes the
 * file anew and refuses the input itself; quarvel_errno tells why a write failed); into a
 * file object, it goes through a stream of ours (fopencookie) whose write function calls the
 * object's write() with the GIL taken. So a listing runs with the GIL released, and the error
 * raised is the one that happened. The data reports go to a memory stream and come back as
 * warnings once the listing is over. */
#define _GNU_SOURCE
#include "listing.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "rules.h"
#include "source.h"

/* ---- Where the records go ----------------------------------------------------------- */

typedef struct {
    PyObject* name;     /* the output path as str or bytes, for filename=; NULL for a file object */
    PyObject* name_fs;  /* the output path in the file system's bytes, or NULL */
    PyObject* write;    /* the file object's bound write(), or NULL */
    PyObject* error;    /* the exception that write() raised, or NULL */
} sink;

/* Hands `size` bytes to write(), as many times as it takes (a raw file may take fewer). */
static ssize_t write_file_object(sink* out, const char* bytes, size_t size) {
    PyGILState_STATE gil = PyGILState_Ensure();
    size_t done = 0;
    while (done < size && out->error == NULL) {
        /* A copy: the object may keep what it is given, and our bytes are gone after this. */
        PyObject* block = PyBytes_FromStringAndSize(bytes + done, (Py_ssize_t)(size - done));
        PyObject* result = block == NULL ? NULL : PyObject_CallOneArg(out->write, block);
        Py_XDECREF(block);
        Py_ssize_t put = (Py_ssize_t)(size - done);
        if (result != NULL && result != Py_None) put = PyNumber_AsSsize_t(result, PyExc_OverflowError);
        if (result == Py_None) {
            /* None: a non-blocking raw file that took nothing. */
            PyErr_SetString(PyExc_BlockingIOError, "the output file object took no bytes (it is non-blocking)");
        } else if (result != NULL && !PyErr_Occurred() && (put <= 0 || (size_t)put > size - done)) {
            PyErr_Format(PyExc_OSError, "write() returned %zd for %zu bytes", put, size - done);
        }
        Py_XDECREF(result);
        if (PyErr_Occurred()) {
            out->error = take_exception();
            break;
        }
        done += (size_t)put;
    }
    PyGILState_Release(gil);
    return out->error == NULL ? (ssize_t)size : -1;
}

/* The stream's write function: the count written, or 0 for a failure (a stream of
 * fopencookie must not be given a negative count). */
static ssize_t sink_write(void* cookie, const char* bytes, size_t size) {
    ssize_t put = write_file_object((sink*)cookie, bytes, size);
    return put < 0 ? 0 : put;
}

/* A stream over the sink, unbuffered: the listing hands over its records in large blocks. */
static FILE* sink_stream(sink* out) {
    cookie_io_functions_t functions = {NULL, sink_write, NULL, NULL};
    FILE* stream = fopencookie(out, "w", functions);
    if (stream != NULL) setvbuf(stream, NULL, _IONBF, 0);
    return stream;
}

/* OSError(EINVAL) for an output that is the input itself, which a listing would replace. */
static void raise_output_is_input(PyObject* name) {
    PyObject* exception = PyObject_CallFunction(PyExc_OSError, "isO", EINVAL, "the output is the input itself", name);
    if (exception != NULL) {
        PyErr_SetObject(PyExc_OSError, exception);
        Py_DECREF(exception);
    }
}

/* The exception for a failed write or a file not made (`status`): the file object's own, or
 * OSError from the errno the library kept, with the output's filename. */
static void sink_raise(sink* out, int status, const quarvel_lexer* lexer) {
    if (out->error != NULL) {
        raise_kept(out->error);
        out->error = NULL;
    } else if (status == QUARVEL_ERROR_BAD_ARGUMENT && out->name != NULL) {
        raise_output_is_input(out->name);
    } else {
        const int error_number = quarvel_errno(lexer);
        errno = error_number != 0 ? error_number : EIO;
        PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, out->name);
    }
}

/* ---- Data reports --------------------------------------------------------------------- */

/* Each line of `reports`, decoded as os.fsdecode does (the path in a report is the file
 * system's bytes): appended to the list `into` when one was given, else issued as a warning
 * of `category` through warnings.warn, so that the caller's filters apply. -1 when a
 * warning was turned into an exception (a filter of "error"); the lines after it are then
 * not warned about. */
static int hand_reports(PyObject* category, PyObject* into, const char* reports, size_t size) {
    if (size == 0) return 0;
    PyObject* warnings = into != NULL ? NULL : PyImport_ImportModule("warnings");
    if (into == NULL && warnings == NULL) return -1;
    size_t at = 0;
    int failed = 0;
    while (at < size && !failed) {
        const char* end = memchr(reports + at, '\n', size - at);
        size_t length = end != NULL ? (size_t)(end - (reports + at)) : size - at;
        PyObject* text = PyUnicode_DecodeFSDefaultAndSize(reports + at, (Py_ssize_t)length);
        if (text == NULL) {
            failed = -1;
        } else if (into != NULL) {
            failed = PyList_Append(into, text);
        } else {
            PyObject* result = PyObject_CallMethod(warnings, "warn", "OOi", text, category, 1);
            failed = result == NULL ? -1 : 0;
            Py_XDECREF(result);
        }
        Py_XDECREF(text);
        at += length + 1;
    }
    Py_XDECREF(warnings);
    return failed;
}

/* ---- One listing ---------------------------------------------------------------------- */

static const char* const listing_words[] = {"source", "verbose", "numbered", "reports", "name", "rules", NULL};
static const char* const list_file_words[] = {"source", "output", "verbose", "numbered", "reports", "name", "rules", NULL};

/* Lists `src` into `out`, or into the path of `through` when it has one, with the GIL
 * released; the reports are warned about after it. Returns 0, or -1 with the first error
 * set: the warnings come first, so that none is lost. */
static int list_source(PyObject* category, PyObject* into, PyObject* name, source* src, FILE* out, sink* through,
                       unsigned layout, int rules) {
    quarvel_lexer* lexer;
    if (source_lexer(src, rules, &lexer) != 0) return -1;
    char* reports = NULL;
    size_t reports_size = 0;
    FILE* messages = open_memstream(&reports, &reports_size);
    if (messages == NULL) {
        quarvel_close(lexer);
        PyErr_NoMemory();
        return -1;
    }
    int status;
    const char* input_name = name != NULL ? PyBytes_AS_STRING(name) : source_display_name(src);
    const char* path = through != NULL && through->name_fs != NULL ? PyBytes_AS_STRING(through->name_fs) : NULL;
    Py_BEGIN_ALLOW_THREADS
    status = path != NULL ? quarvel_list_path(lexer, path, layout, input_name, messages)
                          : quarvel_list(lexer, out, layout, input_name, messages);
    Py_END_ALLOW_THREADS
    int reported = fclose(messages);
    int failed = reported != 0 ? (PyErr_NoMemory(), -1) : hand_reports(category, into, reports, reports_size);
    free(reports);
    if (status == QUARVEL_OK) {
        quarvel_close(lexer);
        return failed;
    }
    /* The listing's error is raised; a warning turned into an error before it is its context. */
    PyObject* warning = failed ? take_exception() : NULL;
    const int of_output = status == QUARVEL_ERROR_WRITE || status == QUARVEL_ERROR_OPEN ||
                          (status == QUARVEL_ERROR_BAD_ARGUMENT && path != NULL);
    if (of_output && through != NULL) {
        sink_raise(through, status, lexer);
    } else {
        source_raise(src, status, lexer);
    }
    quarvel_close(lexer);
    if (warning != NULL) {
        PyObject* now = take_exception();
        PyException_SetContext(now, warning); /* steals warning */
        raise_kept(now);
    }
    return -1;
}

/* name=: None, or a str, bytes or os.PathLike made bytes as the file system spells it. */
static int report_name(PyObject* object, void* into) {
    if (object == Py_None) {
        *(PyObject**)into = NULL;
        return 1;
    }
    return PyUnicode_FSConverter(object, into);
}

/* reports= is None or a list. */
static int check_reports(PyObject* into) {
    if (into == Py_None || PyList_Check(into)) return 0;
    PyErr_Format(PyExc_TypeError, "reports must be a list or None, not %.200s", Py_TYPE(into)->tp_name);
    return -1;
}

static int layout_of(int verbose, int numbered) {
    return (verbose ? QUARVEL_VERBOSE : 0u) | (numbered ? QUARVEL_NUMBERED : 0u);
}

PyObject* listing_to_bytes(PyObject* category, PyObject* args, PyObject* kwargs) {
    PyObject *object, *into = Py_None, *name = NULL;
    int verbose = 0, numbered = 0, rules = QUARVEL_RULES_LISTING;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|$ppOO&O&:listing", (char**)listing_words, &object, &verbose,
                                     &numbered, &into, report_name, &name, rules_converter, &rules)) {
        return NULL;
    }
    if (check_reports(into) != 0) {
        Py_XDECREF(name);
        return NULL;
    }
    source src;
    if (source_open(&src, object) != 0) {
        Py_XDECREF(name);
        return NULL;
    }
    char* records = NULL;
    size_t size = 0;
    FILE* out = open_memstream(&records, &size);
    if (out == NULL) {
        source_close(&src);
        Py_XDECREF(name);
        return PyErr_NoMemory();
    }
    int failed = list_source(category, into == Py_None ? NULL : into, name, &src, out, NULL,
                             layout_of(verbose, numbered), rules);
    Py_XDECREF(name);
    source_close(&src);
    if (fclose(out) != 0 && !failed) {
        PyErr_NoMemory();
        failed = -1;
    }
    PyObject* result = failed ? NULL : PyBytes_FromStringAndSize(records, (Py_ssize_t)size);
    free(records);
    return result;
}

/* Whether the file object `object` has a descriptor (fileno()) on the file that the path
 * `name_fs` names: a listing there would replace what the object still has to read. Errors
 * of fileno() only say that it has none. */
static int file_object_is_output(PyObject* object, PyObject* name_fs) {
    PyObject* number = PyObject_CallMethod(object, "fileno", NULL);
    if (number == NULL) {
        PyErr_Clear();
        return 0;
    }
    const int fd = PyLong_Check(number) ? (int)PyLong_AsLong(number) : -1;
    Py_DECREF(number);
    if (fd < 0) {
        PyErr_Clear();
        return 0;
    }
    struct stat input, output;
    int same;
    Py_BEGIN_ALLOW_THREADS
    same = fstat(fd, &input) == 0 && S_ISREG(input.st_mode) && stat(PyBytes_AS_STRING(name_fs), &output) == 0 &&
           input.st_dev == output.st_dev && input.st_ino == output.st_ino;
    Py_END_ALLOW_THREADS
    return same;
}

static PyObject* list_to_output(PyObject* category, PyObject* object, PyObject* output, PyObject* into, PyObject* name,
                                unsigned layout, int rules);

PyObject* listing_to_output(PyObject* category, PyObject* args, PyObject* kwargs) {
    PyObject *object, *output, *into = Py_None, *name = NULL;
    int verbose = 0, numbered = 0, rules = QUARVEL_RULES_LISTING;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO|$ppOO&O&:list_file", (char**)list_file_words, &object, &output,
                                     &verbose, &numbered, &into, report_name, &name, rules_converter, &rules)) {
        return NULL;
    }
    PyObject* result = check_reports(into) != 0
                           ? NULL
                           : list_to_output(category, object, output, into, name, layout_of(verbose, numbered), rules);
    Py_XDECREF(name);
    return result;
}

/* list_file() once its words are read. */
static PyObject* list_to_output(PyObject* category, PyObject* object, PyObject* output, PyObject* into, PyObject* name,
                                unsigned layout, int rules) {
    sink out = {NULL, NULL, NULL, NULL};
    const int to_path = is_path(output);
    if (!to_path) {
        out.write = PyObject_GetAttrString(output, "write");
        if (out.write == NULL) {
            if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return NULL;
            PyErr_Clear();
            return PyErr_Format(PyExc_TypeError,
                                "the output must be a path (str or os.PathLike) or a binary file object "
                                "(with write), not %.200s",
                                Py_TYPE(output)->tp_name);
        }
    }
    if (to_path && path_names(output, &out.name, &out.name_fs) != 0) return NULL;
    source src;
    if (source_open(&src, object) != 0) {
        Py_XDECREF(out.name);
        Py_XDECREF(out.name_fs);
        Py_XDECREF(out.write);
        return NULL;
    }
    int failed = -1;
    FILE* stream = to_path ? NULL : sink_stream(&out);
    if (to_path && src.kind == SOURCE_FILE && file_object_is_output(src.file, out.name_fs)) {
        /* A path source is the library's to refuse; a file object's file only we can tell. */
        raise_output_is_input(out.name);
    } else if (!to_path && stream == NULL) {
        PyErr_NoMemory();
    } else {
        failed = list_source(category, into == Py_None ? NULL : into, name, &src, stream, &out, layout, rules);
    }
    if (stream != NULL) fclose(stream);  /* unbuffered: nothing is left to write */
    source_close(&src);
    if (!to_path && !failed) {
        /* The program flushes its output at the end; so does a file object's listing. */
        PyObject* result = PyObject_CallMethod(output, "flush", NULL);
        if (result == NULL && PyErr_ExceptionMatches(PyExc_AttributeError)) {
            PyErr_Clear();
        } else if (result == NULL) {
            failed = -1;
        }
        Py_XDECREF(result);
    }
    Py_XDECREF(out.name);
    Py_XDECREF(out.name_fs);
    Py_XDECREF(out.write);
    Py_XDECREF(out.error);
    if (failed) return NULL;
    Py_RETURN_NONE;
}
