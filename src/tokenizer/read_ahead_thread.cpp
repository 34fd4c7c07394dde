// SPDX-License-Identifier: MIT
#include "tokenizer/read_ahead_thread.h"

#if QUARVEL_READER_THREAD

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace {

constexpr int block_count = 3;

struct Block {
    std::ptrdiff_t size = 0;  // what the read gave: bytes, 0 at the end, -1 on a failure
    int error = 0;            // after a failure, its errno
    bool filled = false;      // read, and not yet handed back by the lexer
    alignas(64) unsigned char bytes[read_ahead_block_bytes + read_ahead_slack] = {};
};

}  // namespace

class ReadAheadThread {
public:
    explicit ReadAheadThread(int fd) : fd_(fd) {}

    void start() { thread_ = std::thread([this] { run(); }); }

    std::ptrdiff_t next(const unsigned char** data, void (*before_wait)(void*), void* context) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (holding_) {
            // The block the lexer had is handed back to be read into again.
            blocks_[taken_].filled = false;
            taken_ = (taken_ + 1) % block_count;
            holding_ = false;
            changed_.notify_all();
        }
        if (!blocks_[taken_].filled && before_wait != nullptr) {
            lock.unlock();
            before_wait(context);
            lock.lock();
        }
        changed_.wait(lock, [this] { return blocks_[taken_].filled; });
        Block& block = blocks_[taken_];
        if (block.size < 0) errno = block.error;  // for the lexer's thread, as its own read would
        if (block.size <= 0) return block.size;   // the end, or a failure: it stays
        holding_ = true;
        *data = block.bytes;
        return block.size;
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }

private:
    void run() {
        for (int at = 0;; at = (at + 1) % block_count) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this, at] { return stopping_ || !blocks_[at].filled; });
                if (stopping_) return;
            }
            // The block is the reader's own until it is marked filled.
            Block& block = blocks_[at];
            ssize_t got;
            do {
                got = read(fd_, block.bytes, read_ahead_block_bytes);
            } while (got < 0 && errno == EINTR);
            const int error = errno;
            std::lock_guard<std::mutex> lock(mutex_);
            block.size = got < 0 ? -1 : static_cast<std::ptrdiff_t>(got);
            block.error = got < 0 ? error : 0;
            block.filled = true;
            changed_.notify_all();
            if (got <= 0) return;  // nothing more will come
        }
    }

    int fd_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    int taken_ = 0;         // the block the lexer reads next, or holds
    bool holding_ = false;  // the lexer holds blocks_[taken_]
    Block blocks_[block_count];
};

ReadAheadThread* read_ahead_start(int fd) {
    auto* thread = new (std::nothrow) ReadAheadThread(fd);
    if (thread == nullptr) return nullptr;
    try {
        thread->start();
    } catch (const std::system_error&) {
        delete thread;
        return nullptr;
    }
    return thread;
}

std::ptrdiff_t read_ahead_next(ReadAheadThread* thread, const unsigned char** data,
                               void (*before_wait)(void*), void* context) {
    return thread->next(data, before_wait, context);
}

void read_ahead_stop(ReadAheadThread* thread) {
    if (thread == nullptr) return;
    thread->stop();
    delete thread;
}

#else

ReadAheadThread* read_ahead_start(int) { return nullptr; }
std::ptrdiff_t read_ahead_next(ReadAheadThread*, const unsigned char**, void (*)(void*), void*) { return 0; }
void read_ahead_stop(ReadAheadThread*) {}

#endif
