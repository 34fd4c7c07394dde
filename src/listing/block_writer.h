// SPDX-License-Identifier: MIT
// block_writer.h - a thread of a listing's own that writes its output blocks while the
// listing goes on building the next ones.
// The blocks are filled in turn by one producer, the listing's output sink. It hands over
// stretches of the block it is filling and, when that block is full, takes the next one as
// soon as the writer is through with it; a few blocks in turn keep both threads busy while
// memory stays fixed. Stretches are written in the order they were handed over, each with
// one fwrite, so the stream receives the same bytes in the same order as if the producer
// had written them itself. Each writer has its own blocks, thread and lock: listings on
// different threads share nothing.
//
// Built where the standard library has threads; QUARVEL_WRITER_THREAD is 0 elsewhere (the
// win32 threading variant of MinGW-w64 has no std::thread) and the sink then writes itself.
#pragma once
#include <cstddef>
#include <cstdio>

#ifndef QUARVEL_WRITER_THREAD
#ifdef _WIN32
#define QUARVEL_WRITER_THREAD 0
#else
#define QUARVEL_WRITER_THREAD 1
#endif
#endif

#if QUARVEL_WRITER_THREAD
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class BlockWriter {
public:
    // Measured on files and pipes: blocks of 64 KB cost more in hand-overs than the overlap
    // gains, larger ones than these gain nothing more and take memory. Three let the writer
    // fall a whole block behind without stopping the listing.
    static constexpr std::size_t block_bytes = std::size_t{1} << 18;
    static constexpr int block_count = 3;

    // A writer for `stream` with its blocks and its thread, or null when either cannot be
    // had, or when the stream is the null device (the caller then writes the stream itself).
    static std::unique_ptr<BlockWriter> start(std::FILE* stream);

    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;
    // Writes what was handed over, then ends the thread.
    ~BlockWriter();

    // The block being filled; its first byte.
    char* current_block() const { return blocks_.get() + static_cast<std::size_t>(current_) * block_bytes; }

    // Queues `count` bytes of the current block for writing. The producer leaves them alone
    // from now on, though it may go on filling the block behind them. Waits only when many
    // stretches are already queued. False once a write has failed; nothing more is written.
    bool hand(const char* bytes, std::size_t count);

    // Done with the current block (whose stretches were all handed over): makes the next one
    // current, once the writer has written what it held. False once a write has failed.
    bool next_block();

    // Waits until everything handed over is in the stream. False once a write has failed.
    bool drain();

    // After a failed write: ends the thread, then gives the producer's thread the signal that
    // the write raised (SIGPIPE for a closed pipe, SIGXFSZ past a file size limit), as if it
    // had written itself: at the signal's default action the run ends there, where it is
    // ignored nothing happens, and a handler runs on the producer's thread. The blocks stay.
    void stop_after_failure();

    // The errno of the failed write, once stop_after_failure() has returned.
    int failure_errno() const { return failure_errno_; }

private:
    explicit BlockWriter(std::FILE* stream) : stream_(stream) {}
    void run();

    struct Stretch {
        const char* bytes;
        std::size_t count;
        int block;
    };
    static constexpr std::size_t queue_room = 32;

    std::FILE* const stream_;
    std::unique_ptr<char[]> blocks_;
    int current_ = 0;  // touched by the producer only

    // Shared between the two threads, under lock_.
    std::mutex lock_;
    std::condition_variable work_;  // the writer waits here for stretches, or for the end
    std::condition_variable done_;  // the producer waits here for the writer
    Stretch queue_[queue_room];
    std::size_t handed_ = 0;        // stretches queued so far
    std::size_t written_ = 0;       // of those, written (or dropped after a failure)
    int stretches_in_[block_count] = {};  // per block: stretches handed and not yet written
    bool failed_ = false;
    int failure_errno_ = 0;         // the errno of the failed write
    bool ending_ = false;

    std::thread thread_;
};
#else
class BlockWriter {};  // never made: the sink writes the stream itself
#endif
