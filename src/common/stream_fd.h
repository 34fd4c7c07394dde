// SPDX-License-Identifier: MIT
// stream_fd.h - the file descriptor number behind a stream, for the debug traces.
#pragma once
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
inline int stream_fd(std::FILE* stream) { return _fileno(stream); }
#else
#include <stdio.h>
inline int stream_fd(std::FILE* stream) { return fileno(stream); }
#endif
