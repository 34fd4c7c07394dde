// SPDX-License-Identifier: MIT
// output_sink.h - where the records go on their way to the output stream.
// Records are built in place in a large buffer and handed to the stream in big blocks,
// which is most of what makes a listing fast. While debugging, the reader writes its traces
// to standard output between records, so then each record goes to the stream as soon as it
// is complete, and the two stay in order.
//
// A long listing is written by a thread of its own (block_writer.h) while the next block
// is being built: the sink starts it when its first buffer is full, so that a small listing
// never pays for it. Whoever writes, the stream gets the same bytes in the same order, and
// flush() returns only when all of them are in the stream, so that a message written next
// to another stream comes after every record before it.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tokenizer/token.h"

class BlockWriter;

class OutputSink {
public:
    // The most a single reserve() may ask for: the longest record, with room to spare.
    static constexpr std::size_t record_room = token_buffer_bytes + 128;

    // `threads` false: the sink writes every block itself and starts no writer thread.
    OutputSink(std::FILE* stream, bool gather, bool threads = true);
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;
    ~OutputSink();

    // A place for up to `count` bytes (at most record_room); commit() then says where the
    // bytes written there end. Bytes written behind the committed ones before an earlier
    // reserve() are not kept when this one has to make room.
    char* reserve(std::size_t count) {
        if (count > static_cast<std::size_t>(limit_ - used_)) make_room();
        return used_;
    }
    void commit(const char* end) {
        used_ = block_ + (end - block_);  // the same place, writable
        if (!gather_) flush();
    }

    void put(const char* bytes, std::size_t count) {
        if (count > record_room) {
            flush();
            write_through(bytes, count);
            return;
        }
        char* at = reserve(count);
        std::memcpy(at, bytes, count);
        commit(at + count);
    }

    // Hands the gathered bytes to the stream (it may still hold them in its own buffer) and
    // returns when they are there. Between records only: the buffer starts over.
    [[gnu::noinline, gnu::cold]] void flush();

    // Sends the committed bytes on their way at any time, also while a record is being built
    // behind them: the buffer stays where it is. Used before the listing waits for input, so
    // it does not wait for the writer thread to write them.
    [[gnu::noinline, gnu::cold]] void flush_committed();

    // How many bytes may be written from the place reserve() gave, before commit().
    std::size_t room() const { return static_cast<std::size_t>(limit_ - used_); }

    // True once a write to the stream came up short; nothing is written after that. A write
    // that fails on the writer thread shows here once the sink next hands it bytes, within a
    // block or two.
    bool failed() const { return failed_; }
    // The errno that the failed write left, once failed() (0 when it set none).
    int failure_errno() const { return failure_errno_; }

private:
    // Out of the way of the token loop, which calls them once a block or once a wait.
    [[gnu::noinline, gnu::cold]] void make_room();
    void hand_committed();
    void writer_failed();
    void start_over() { used_ = written_ = block_; }
    void write_through(const char* bytes, std::size_t count) {
        if (failed_ || count == 0) return;
        if (std::fwrite(bytes, 1, count, stream_) != count) {
            failed_ = true;
            failure_errno_ = errno;
        }
    }

    std::FILE* stream_;
    bool gather_;
    bool threads_;
    bool failed_ = false;
    int failure_errno_ = 0;
    // On the heap, not in the sink: a listing must run on a small stack (a thread's of 64 KB).
    static constexpr std::size_t buffer_bytes = std::size_t{1} << 16;
    std::unique_ptr<char[]> buffer_;
    // Records are built in block_[0..limit_): in buffer_, then in the writer's blocks.
    char* block_;
    char* limit_;
    char* used_;     // the end of the committed bytes
    char* written_;  // the end of those already handed to the stream or the writer
    std::unique_ptr<BlockWriter> writer_;
    int full_blocks_ = 0;  // of buffer_, written here before the writer was tried
};
