// SPDX-License-Identifier: MIT
// join_output.h - the joined bytes on their way to the output stream.
// Tokens are short, so they are gathered in a large buffer and handed to the stream in big
// blocks; that, and not the stream's own buffering, is what makes a join fast.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

class JoinOutput {
public:
    static constexpr std::size_t buffer_bytes = std::size_t{1} << 17;

    explicit JoinOutput(std::FILE* stream)
        : stream_(stream), buffer_(new char[buffer_bytes]) {}
    JoinOutput(const JoinOutput&) = delete;
    JoinOutput& operator=(const JoinOutput&) = delete;

    void put(const char* bytes, std::size_t count) {
        if (count > buffer_bytes - used_) {
            flush();
            if (count > buffer_bytes) {
                write_through(bytes, count);
                return;
            }
        }
        std::memcpy(buffer_.get() + used_, bytes, count);
        used_ += count;
    }

    void put_line_feed() {
        if (used_ == buffer_bytes) flush();
        buffer_[used_++] = '\n';
    }

    // Hands the gathered bytes to the stream (which may still hold them in its own buffer).
    void flush() {
        if (used_ != 0) write_through(buffer_.get(), used_);
        used_ = 0;
    }

    // Also empties the stream's own buffer, so that what was joined so far is out.
    void sync() {
        flush();
        if (!failed_ && std::fflush(stream_) != 0) failed_ = true;
    }

    // True once a write to the stream came up short; nothing is written after that.
    bool failed() const { return failed_; }

private:
    void write_through(const char* bytes, std::size_t count) {
        if (failed_ || count == 0) return;
        if (std::fwrite(bytes, 1, count, stream_) != count) failed_ = true;
    }

    std::FILE* stream_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};
