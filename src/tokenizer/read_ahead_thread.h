// SPDX-License-Identifier: MIT
// read_ahead_thread.h - a thread that reads a large regular file ahead of the lexer.
// The kernel's copy of each block into the program is a good part of a listing's time; with
// the next blocks read by a thread of their own, it overlaps the lexing. It is started only
// once a listing has read one full block of a regular file (small files pay nothing), and only
// for regular files, whose reads never wait for long. Built where the standard library has
// threads; QUARVEL_READER_THREAD is 0 elsewhere (the MinGW-w64 win32 runtime has none).
#pragma once
#include <cstddef>

#ifndef QUARVEL_READER_THREAD
#ifdef _WIN32
#define QUARVEL_READER_THREAD 0
#else
#define QUARVEL_READER_THREAD 1
#endif
#endif

class ReadAheadThread;

// A read-ahead thread over descriptor `fd`, reading on from its current offset, or null when
// none can be had (no threads, no memory, or the thread could not start).
ReadAheadThread* read_ahead_start(int fd);

// The next block the thread read: `*data` and `*size` describe it until the next call, which
// hands it back. Before waiting for a block that is not read yet, `before_wait` is called (if
// not null) with `context`. Returns the size, 0 at the end of the input, or -1 after a failed
// read (with errno set as that read set it); both stay.
std::ptrdiff_t read_ahead_next(ReadAheadThread* thread, const unsigned char** data,
                               void (*before_wait)(void*), void* context);

// Stops the thread, waits for it, and frees everything. A null thread is ignored.
void read_ahead_stop(ReadAheadThread* thread);

// The bytes of each block the thread reads, and those behind it that may be read (zero):
// block scans read whole 64-byte blocks.
inline constexpr std::size_t read_ahead_block_bytes = std::size_t{1} << 18;
inline constexpr std::size_t read_ahead_slack = 64;
