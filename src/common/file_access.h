// SPDX-License-Identifier: MIT
// file_access.h - opening an input and creating an output, with the checks that keep a
// program from reading nothing while looking successful or from deleting what it should not.
// Shared by the listing and the join; `mode` is the fopen mode each of them reads or writes in.
#pragma once
#include <cstdio>

// Opens the named input. Returns null when it cannot be opened or names a directory (which
// would open on some systems and then fail every read); a stream opened on a directory is
// closed again, quietly, before null is returned: it never became the input. On null, errno
// says why (EISDIR for a directory).
std::FILE* open_input_file(const char* name, const char* mode);

// Creates the named output, replacing an old file of that name. The name is deleted first
// only when it is a regular file or a symbolic link that does not lead into /proc (so
// "/dev/stdout" survives); a FIFO, a device or /dev/null is opened as it is. `input` is the
// open input: when the old file could not be deleted and is the input itself, creating it
// would empty the input, so null is returned instead, with `*is_input` set when the caller
// gave one (so that its message can say why); it is cleared on every other outcome. On any
// other null, errno says why.
std::FILE* create_output_file(const char* name, const char* mode, std::FILE* input,
                              bool* is_input = nullptr);

// Whether anything at all carries `name`: a file, a folder, a device or a link, a dangling
// link included (it is not followed). When false, errno says why (ENOENT: nothing does).
bool name_exists(const char* name);

// Whether `name` is an old file that an output replaces, rather than writes into: a regular
// file, or a symbolic link that does not lead into /proc (on Windows: a file on a disk). A
// missing name is none.
bool is_replaceable_file(const char* name);

// Whether `name` leads to the file open on descriptor `fd` (on Windows: a file on a disk).
bool names_open_file(const char* name, int fd);

// Whether two open streams are one and the same regular file. Standard output appended to
// the input (`quarvel a.html >>a.html`) is such a pair: every record written would be read
// again and the listing would never end, so the listing refuses it.
bool same_regular_file(std::FILE* a, std::FILE* b);
