/* SPDX-License-Identifier: MIT */
/* quarvel._quarvel: the module's functions, its types and its warning category. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "attributes.h"
#include "listing.h"
#include "module_state.h"
#include "quarvel/quarvel.h"
#include "text.h"
#include "token.h"
#include "token_iterator.h"

/* Defines the extension module by multi-phase initialisation and forwards its Python functions to
   the helpers that do the work. PyInit__quarvel hands Python a static definition; Python then
   creates a module object with its own zeroed state and runs module_exec to fill it. Functions
   that need a type or the warning category fetch it from that state through state_of, so two
   instances of the module don't share them. The traverse, clear and free hooks let the garbage
   collector see and drop what the state owns. */
static module_state* state_of(PyObject* module) { return (module_state*)PyModule_GetState(module); }

/* Arguments go on unparsed; kwargs is NULL when the call has no keywords, which the callee must
   accept. The iterator type is this module instance's own. */
static PyObject* tokens(PyObject* module, PyObject* args, PyObject* kwargs) {
    return token_iterator_new(state_of(module)->token_iterator_type, args, kwargs);
}

/* The category is passed as a borrowed reference: the state keeps it alive, so there is nothing to
   release here. */
static PyObject* listing(PyObject* module, PyObject* args, PyObject* kwargs) {
    return listing_to_bytes(state_of(module)->data_warning, args, kwargs);
}

static PyObject* list_file(PyObject* module, PyObject* args, PyObject* kwargs) {
    return listing_to_output(state_of(module)->data_warning, args, kwargs);
}

static PyObject* attributes(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    return tag_attributes(args, kwargs);
}

/* METH_O in the table makes Python pass the single argument directly, with no tuple to unpack, and
   refuse keywords or another argument count before this runs. */
static PyObject* text(PyObject* module, PyObject* source) {
    (void)module;
    return text_of_source(source);
}

/* The detour through void (*)(void) stores a three-argument function as a two-argument PyCFunction
   without a cast warning. METH_KEYWORDS makes Python call it with all three, so flag and signature
   must change together. Python parses the start of a docstring, from the function's name to the
   `--` line and the blank line after it, into __text_signature__ for inspect.signature, so keep
   that form. */
static PyMethodDef module_functions[] = {
    {"tokens", (PyCFunction)(void (*)(void))tokens, METH_VARARGS | METH_KEYWORDS,
     "tokens(source, *, rules='listing')\n--\n\n"
     "Iterates the tokens of `source` as Token objects, in input order.\n\n"
     "`source` is a path (str or os.PathLike), the content itself (bytes, bytearray,\n"
     "memoryview or another bytes-like object; all but bytes are copied first) or a binary\n"
     "file object (anything with readinto or read, sys.stdin.buffer included), read from\n"
     "where it stands; offsets count from there when it can tell (seekable() and tell()).\n"
     "A path is opened at once: FileNotFoundError, IsADirectoryError,\n"
     "PermissionError and the other OSError subclasses are raised here, with filename set.\n"
     "A failed read raises OSError (or what the file object raised) from the iteration,\n"
     "after the tokens read before it. TypeError for any other kind of source.\n\n"
     "The tokens are taken from the library in batches; each token's data stays valid and\n"
     "unchanged after later tokens are read.\n\n"
     "`rules` chooses where tokens end. 'listing', the program's rules: a tag ends at the\n"
     "first '>', and a line feed is only ever a token's last byte (a line end inside a tag\n"
     "is a blank). 'html': where an HTML tokenizer ends them (quoted values, comments,\n"
     "script, style and the other raw-text bodies, foreign content with CDATA sections).\n"
     "'xml': where XML ends them (quoted values, comments, CDATA sections, processing\n"
     "instructions, a DOCTYPE with its internal subset). Under 'html' and 'xml' a line end\n"
     "inside a tag stays a line feed inside the token. Another name raises ValueError."},
    {"listing", (PyCFunction)(void (*)(void))listing, METH_VARARGS | METH_KEYWORDS,
     "listing(source, *, verbose=False, numbered=False, reports=None, name=None, rules='listing')\n--\n\n"
     "The listing of `source` as bytes: byte for byte what the quarvel program writes for\n"
     "the same bytes, in the terse layout, or verbose (-v) and/or numbered (-n).\n\n"
     "`source` is as for tokens(). The data reports (zero bytes, line ends inside a terse\n"
     "record) are issued as warnings of category DataWarning, one per report, after the\n"
     "listing; given a list as `reports`, they are appended to it as str instead (which,\n"
     "unlike warnings.catch_warnings, is safe in threads). The reports name the input as\n"
     "`name` when it is given, else as the path, or '-' for content and file objects.\n"
     "`rules` as for tokens(): under 'html' and 'xml' the records, in the same layouts, are\n"
     "those rules' tokens, each on one line (a line feed inside a tag is written as a blank,\n"
     "with no report). Errors as for tokens()."},
    {"list_file", (PyCFunction)(void (*)(void))list_file, METH_VARARGS | METH_KEYWORDS,
     "list_file(source, output, *, verbose=False, numbered=False, reports=None, name=None,\n"
     "          rules='listing')\n--\n\n"
     "Writes the listing of `source` to `output`, a path (made anew: an old file of that\n"
     "name is deleted first, so its other names keep their bytes; never the input itself,\n"
     "EINVAL) or a binary file object (anything with write; flushed at the end).\n\n"
     "The GIL is released while the listing runs: threads list files in parallel (a file\n"
     "object's read() and write() take the GIL for each block). The data reports are\n"
     "issued as warnings of category DataWarning after the listing, or appended to the list\n"
     "`reports` as str when one is given; `name` and `rules` as for listing(). An output that\n"
     "cannot be created raises the OSError subclass with filename set; a failed write raises\n"
     "OSError with the output's filename (or what the file object raised). Errors of the\n"
     "source as for tokens()."},
    {"attributes", (PyCFunction)(void (*)(void))attributes, METH_VARARGS | METH_KEYWORDS,
     "attributes(tag, *, decode=False, rules='listing')\n--\n\n"
     "The attributes of the start tag `tag` (bytes-like, the whole tag from '<' to '>') as a\n"
     "list of (name, value) pairs of bytes, in order, duplicates included; value is None for\n"
     "an attribute written without one (b'' for an empty one). Names keep their case.\n\n"
     "The library's attribute reader splits the tag as HTML does, in constant memory. An end\n"
     "tag, a comment, a declaration or text has no attributes: []. `rules` are those of the\n"
     "tokens the tag came from (see tokens()): under 'listing' a line end inside a value comes\n"
     "as one blank, so that a value never holds one; under 'html' and 'xml' a '>' inside a\n"
     "quoted value is part of it and a line feed stays a line feed. With decode=True the\n"
     "character references of each value are decoded (numeric and named, as in an HTML\n"
     "attribute value) and the value is UTF-8 bytes; other bytes stay as they are. A tag\n"
     "that the lexer cut into tokens must be joined first: b''.join(t.data for t in the\n"
     "tag's tokens)."},
    {"text", (PyCFunction)text, METH_O,
     "text(source, /)\n--\n\n"
     "The text a reader sees in the page `source`, as bytes: byte for byte what the\n"
     "quarvel-text program writes for that one input. The page is read under the HTML rules;\n"
     "tags, comments and hidden elements (script, style, title, ...) are left out, character\n"
     "references are decoded into UTF-8, zero bytes dropped and other bytes passed as they are,\n"
     "blocks stand on lines of their own and blanks collapse outside pre, textarea, listing\n"
     "and plaintext (quarvel-text(1) has the rules in full).\n\n"
     "`source` is as for tokens(). The GIL is released while the text is made, as for\n"
     "list_file() (a file object's read() takes it for each block). Errors as for tokens();\n"
     "MemoryError when the text does not fit in memory."},
    {NULL, NULL, 0, NULL},
};

/* Runs once for a new module object. Returning -1 with the exception set makes the import fail;
   nothing is undone here, because module_free releases what was stored and the fields not yet
   reached are still NULL. */
static int module_exec(PyObject* module) {
    module_state* state = state_of(module);
    state->token_type = token_type_new(module);
    if (state->token_type == NULL) return -1;
    state->token_iterator_type = token_iterator_type_new(module);
    if (state->token_iterator_type == NULL) return -1;
    /* PyModule_AddType takes a reference of its own, so the state's pointer stays valid even if
       Python code deletes or rebinds the module's attribute. */
    if (PyModule_AddType(module, state->token_type) != 0) return -1;
    if (PyModule_AddType(module, state->token_iterator_type) != 0) return -1;
    /* The part before the last dot becomes __module__, so users see quarvel.DataWarning although
       the C module is quarvel._quarvel. With UserWarning as base, filters set for that class apply
       too. */
    state->data_warning = PyErr_NewExceptionWithDoc(
        "quarvel.DataWarning",
        "The category of the data reports of a listing: a zero byte written as a blank, a line end\n"
        "inside a terse record. The message is the program's report, naming the line and the input.",
        PyExc_UserWarning, NULL);
    if (state->data_warning == NULL) return -1;
    /* Unlike PyModule_AddObject, this does not steal the reference: the state still owns its own,
       which module_clear drops. */
    if (PyModule_AddObjectRef(module, "DataWarning", state->data_warning) != 0) return -1;
    /* This string is fixed by the header at compile time, while library_version below is asked of
       the library at import. */
    if (PyModule_AddStringConstant(module, "__version__", QUARVEL_VERSION_STRING) != 0) return -1;
    if (PyModule_AddStringConstant(module, "library_version", quarvel_version_string()) != 0) return -1;
    if (PyModule_AddIntConstant(module, "TOKEN_MAX", QUARVEL_TOKEN_MAX) != 0) return -1;
    return 0;
}

/* The types refer back to their module, as type_state relies on, so module and types form a cycle
   that the collector can find only if the state's references are reported. An object added to
   module_state needs a line here and in module_clear. Py_VISIT skips NULL and expects parameters
   named visit and arg. */
static int module_traverse(PyObject* module, visitproc visit, void* arg) {
    module_state* state = state_of(module);
    Py_VISIT(state->token_type);
    Py_VISIT(state->token_iterator_type);
    Py_VISIT(state->data_warning);
    for (int i = 0; i < 3; i++) Py_VISIT(state->kind_names[i]);
    return 0;
}

/* Py_CLEAR sets a field to NULL before dropping its reference, so code run by that drop cannot
   meet a dangling pointer through the state. */
static int module_clear(PyObject* module) {
    module_state* state = state_of(module);
    Py_CLEAR(state->token_type);
    Py_CLEAR(state->token_iterator_type);
    Py_CLEAR(state->data_warning);
    for (int i = 0; i < 3; i++) Py_CLEAR(state->kind_names[i]);
    return 0;
}

/* May run after the collector has already called module_clear; the second pass then finds NULL
   fields and does nothing. */
static void module_free(void* module) { module_clear((PyObject*)module); }

static PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, SLOT_FUNCTION(module_exec)},
    {0, NULL},
};

/* The positive m_size is what gives a module object its private state block, the one state_of
   returns. */
static PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    .m_name = "quarvel._quarvel",
    .m_doc = "The C part of the quarvel package: see the package's docstring.",
    .m_size = sizeof(module_state),
    .m_methods = module_functions,
    .m_slots = module_slots,
    .m_traverse = module_traverse,
    .m_clear = module_clear,
    .m_free = module_free,
};

PyMODINIT_FUNC PyInit__quarvel(void) { return PyModuleDef_Init(&module_def); }
