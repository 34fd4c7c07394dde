// SPDX-License-Identifier: MIT
// byte_input.h - where a source's bytes come from: a descriptor, a stream, a caller's bytes
// in memory or a caller's read function, behind one read-ahead buffer.
// A read that returns fewer bytes than asked is not the end: only 0 is (or a failure, which
// ends the input too but is remembered). Nothing here closes what it reads from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

class ReadAheadThread;

// Reads up to `most` bytes into `into`; returns how many (0 at the end), or -1 on a failure.
using ByteReadFunction = std::ptrdiff_t (*)(void* context, unsigned char* into, std::size_t most);

// Bytes behind the read-ahead that may be read (never used): block scans read whole 64-byte
// blocks.
inline constexpr std::size_t byte_input_slack = 64;

struct ByteInput {
    ByteReadFunction read = nullptr;  // null for a memory source
    void* context = nullptr;
    int fd = -1;                     // the descriptor of a descriptor source
    bool at_end = false;             // the end was met: like a stream's, it stays
    bool failed = false;             // a read failed (and so ended the input)
    int read_errno = 0;              // the errno that the failed read left (0: none, or it set none)
    bool last_read_short = false;    // the last refill got less than it asked for
    bool may_wait = false;           // a descriptor that is no regular file: a read may wait
    // Called before a read that may have to wait: the last one got less than it asked for,
    // so the input has no more bytes ready (a pipe, a FIFO, a terminal). What was made of the
    // bytes so far can go out first.
    void (*before_wait)(void* context) = nullptr;
    void* wait_context = nullptr;
    // The bytes at hand: data[next..end) are still to be handed out, and data[0..readable)
    // may be read. They are the read-ahead buffer, or a memory source's own bytes.
    const unsigned char* data = nullptr;
    std::uint64_t base = 0;  // the offset in the input of data[0]
    std::size_t next = 0;
    std::size_t end = 0;
    std::size_t readable = 0;
    // The most one refill asks for: the whole buffer, or less where tests want every byte
    // boundary to meet a refill.
    std::size_t read_most = sizeof(unsigned char[1 << 16]);
    // A large regular file is read on by a thread of its own once one full block came
    // (read_ahead_thread.h); from then on its blocks are the bytes at hand.
    ReadAheadThread* ahead = nullptr;
    bool ahead_considered = false;
    bool threads_allowed = true;  // false: no read-ahead thread, whatever the file's size
    // bytes[0..bytes_ready) hold what reads put there or zero; the rest has never been
    // written, and is zeroed as reads come near it, so that a small input touches few of
    // the pages of `bytes`. Kept across a new origin.
    std::size_t bytes_ready = 0;
    unsigned char bytes[1 << 16];
    unsigned char slack[byte_input_slack];  // stays zero
};

// Sets `input` up over each kind of origin. A stream is read with fread, a few bytes at a
// time, so that a caller's stream may be read further after the source is done with it.
void byte_input_over_descriptor(ByteInput& input, int fd);
void byte_input_over_stream(ByteInput& input, std::FILE* stream);
void byte_input_over_memory(ByteInput& input, const void* bytes, std::size_t size);
void byte_input_over_function(ByteInput& input, ByteReadFunction read, void* context);

// Copies up to `most` bytes of the input into `into` and returns how many; 0 at the end of
// input (and on every later call). Refills the read-ahead with one read when it is empty.
std::size_t byte_input_take(ByteInput& input, unsigned char* into, std::size_t most);

// Stops the input's read-ahead thread, if it has one; before the descriptor is closed.
void byte_input_stop(ByteInput& input);

// Makes sure bytes are at hand: refills the read-ahead with one read when it is empty. False
// at the end of input.
bool byte_input_refill(ByteInput& input);
