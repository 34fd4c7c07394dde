// input_file.h - an input file opened for a lexer or a listing: a path opened for reading, or a
// caller's descriptor checked, with a folder told at once as reading it would tell it.
#pragma once
#include <string>

// Opens `path` for reading: the descriptor, or -1 with errno and the failed call ("open", or
// "read" with EISDIR for a folder, which opens but cannot be read) set.
int open_input_path(const std::string& path, const char*& syscall);
// Whether the caller's descriptor `fd` can be read as an input: 0, or the errno of the failed
// read (EBADF when it is not open, EISDIR for a folder).
int check_input_descriptor(int fd);
