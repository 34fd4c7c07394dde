// SPDX-License-Identifier: MIT
#include "attrs/field_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Gathers output in one heap block and passes it to standard output when room runs out or on
// flush, writing bytes that would break a line or field as two-byte escapes. Room is made before
// bytes are stored, so used_ never exceeds the block. The writing methods return nothing: a
// failure is kept in failed_ and error_ and told by flush, which must also be called at the end,
// since the destructor only frees the block.
constexpr std::size_t kBlock = 1 << 16;

// What a byte that needs an escape is written as after its '\' (0: it needs none).
constexpr char escape_of(unsigned char c) {
    return c == '\\' ? '\\' : c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : c == 0 ? '0' : 0;
}

struct EscapeTable {
    bool needs[256] = {};
    constexpr EscapeTable() {
        for (int c = 0; c < 256; ++c) needs[c] = escape_of(static_cast<unsigned char>(c)) != 0;
    }
};
constexpr EscapeTable kEscapes;

// Copies n bytes to `out` with their escapes, which needs room for 2 * n; returns the end.
char* put_escaped(char* out, const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (kEscapes.needs[c]) {
            *out++ = '\\';
            *out++ = escape_of(c);
        } else {
            *out++ = static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

FieldWriter::FieldWriter() : buffer_(new char[kBlock]) {}

FieldWriter::~FieldWriter() { delete[] buffer_; }

void FieldWriter::make_room(std::size_t n) {
    // n must be at most kBlock, as even an emptied block holds no more.
    if (kBlock - used_ >= n) return;
    flush();
    used_ = 0;  // after a failure the bytes are dropped: nothing more reaches the output
}

void FieldWriter::raw(const char* bytes, std::size_t n) {
    while (n > 0) {
        make_room(1);
        std::size_t take = kBlock - used_;
        if (take > n) take = n;
        std::memcpy(buffer_ + used_, bytes, take);
        used_ += take;
        bytes += take;
        n -= take;
    }
}

void FieldWriter::raw(char byte) {
    make_room(1);
    buffer_[used_++] = byte;
}

void FieldWriter::field(const char* bytes, std::size_t n) {
    // At most 16384 bytes, so the doubled size is at most 32768 and fits the block.
    if (n <= kBlock / 4) {
        // Room for every byte escaped, then one pass that copies and escapes.
        make_room(2 * n);
        used_ = static_cast<std::size_t>(put_escaped(buffer_ + used_, bytes, n) - buffer_);
        return;
    }
    std::size_t from = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (!kEscapes.needs[c]) continue;
        // The run of plain bytes since the last escape goes out in one copy, split over blocks if
        // it must be.
        raw(bytes + from, i - from);
        make_room(2);
        buffer_[used_++] = '\\';
        buffer_[used_++] = escape_of(c);
        from = i + 1;
    }
    raw(bytes + from, n - from);
}

void FieldWriter::number(long long value) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    // Negated as unsigned, because the lowest long long has no positive counterpart and -value
    // would overflow.
    unsigned long long left = value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        *--at = static_cast<char>('0' + left % 10);
        left /= 10;
    } while (left != 0);
    if (value < 0) *--at = '-';
    raw(at, static_cast<std::size_t>(end - at));
}

bool FieldWriter::flush() {
    if (failed_) {
        errno = error_;
        return false;
    }
    if (used_ > 0 && std::fwrite(buffer_, 1, used_, stdout) != used_) failed_ = true;
    used_ = 0;
    // Skipped after a failed write, so that errno still tells of that failure.
    if (!failed_ && std::fflush(stdout) != 0) failed_ = true;
    if (failed_) {
        error_ = errno != 0 ? errno : EIO;
        errno = error_;
    }
    return !failed_;
}

void FieldText::field(const char* bytes, std::size_t n) {
    const std::size_t at = text_.size();
    // Grown for the worst case, then cut to what was written: 3 bytes with one tab grow it by 6
    // and keep 4.
    text_.resize(at + 2 * n);
    text_.resize(static_cast<std::size_t>(put_escaped(&text_[at], bytes, n) - text_.data()));
}

void FieldText::number(long long value) { text_ += std::to_string(value); }
