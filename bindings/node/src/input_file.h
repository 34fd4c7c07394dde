// input_file.h - a caller's descriptor checked before a lexer or a listing reads it, with a
// folder told at once as reading it would tell it. (A path is opened by the library.)
#pragma once

// Whether the caller's descriptor `fd` can be read as an input: 0, or the errno of the failed
// read (EBADF when it is not open, EISDIR for a folder).
int check_input_descriptor(int fd);
