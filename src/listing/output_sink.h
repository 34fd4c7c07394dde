// output_sink.h - where the records go on their way to the output stream.
// Records are gathered in a large buffer and handed to the stream in big blocks, which is
// most of what makes a listing fast. While debugging, the reader writes its traces to
// standard output between records, so then every piece goes to the stream at once and the
// two stay in order.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstring>

class OutputSink {
public:
    OutputSink(std::FILE* stream, bool gather) : stream_(stream), gather_(gather) {}
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    void put(const char* bytes, std::size_t count) {
        if (!gather_) {
            write_through(bytes, count);
            return;
        }
        if (count > sizeof buffer_ - used_) {
            flush();
            if (count > sizeof buffer_) {
                write_through(bytes, count);
                return;
            }
        }
        std::memcpy(buffer_ + used_, bytes, count);
        used_ += count;
    }

    // Hands the gathered bytes to the stream (it may still hold them in its own buffer).
    void flush() {
        if (used_ != 0) write_through(buffer_, used_);
        used_ = 0;
    }

    // True once a write to the stream came up short; nothing is written after that.
    bool failed() const { return failed_; }

private:
    void write_through(const char* bytes, std::size_t count) {
        if (failed_ || count == 0) return;
        if (std::fwrite(bytes, 1, count, stream_) != count) failed_ = true;
    }

    std::FILE* stream_;
    bool gather_;
    bool failed_ = false;
    std::size_t used_ = 0;
    char buffer_[1 << 16];
};
