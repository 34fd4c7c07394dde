// output_sink.h - where the records go on their way to the output stream.
// Records are built in place in a large buffer and handed to the stream in big blocks,
// which is most of what makes a listing fast. While debugging, the reader writes its traces
// to standard output between records, so then each record goes to the stream as soon as it
// is complete, and the two stay in order.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstring>

class OutputSink {
public:
    // The most a single reserve() may ask for: the longest record, with room to spare.
    static constexpr std::size_t record_room = 4096 + 128;

    OutputSink(std::FILE* stream, bool gather) : stream_(stream), gather_(gather) {}
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    // A place for up to `count` bytes (at most record_room); commit() then says where the
    // bytes written there end.
    char* reserve(std::size_t count) {
        if (count > sizeof buffer_ - used_) flush();
        return buffer_ + used_;
    }
    void commit(const char* end) {
        used_ = static_cast<std::size_t>(end - buffer_);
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

    // Hands the gathered bytes to the stream (it may still hold them in its own buffer).
    // Between records only: the buffer starts over.
    void flush() {
        if (used_ > written_) write_through(buffer_ + written_, used_ - written_);
        used_ = 0;
        written_ = 0;
    }

    // The same at any time, also while a record is being built behind the committed bytes:
    // those go out, and the buffer stays where it is.
    void flush_committed() {
        if (used_ > written_) write_through(buffer_ + written_, used_ - written_);
        written_ = used_;
    }

    // How many bytes may be written from the place reserve() gave, before commit().
    std::size_t room() const { return sizeof buffer_ - used_; }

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
    std::size_t used_ = 0;     // bytes of buffer_ committed
    std::size_t written_ = 0;  // of those, already handed to the stream
    char buffer_[1 << 16];
};
