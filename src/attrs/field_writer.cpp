// SPDX-License-Identifier: MIT
#include "attrs/field_writer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace {

// What a byte that needs an escape is written as after its '\' (0: it needs none).
constexpr char escape_of(unsigned char c) {
    return c == '\\' ? '\\' : c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : c == 0 ? '0' : 0;
}

struct EscapeTable {
    char after_backslash[256] = {};
    constexpr EscapeTable() {
        for (int c = 0; c < 256; ++c) after_backslash[c] = escape_of(static_cast<unsigned char>(c));
    }
};
constexpr EscapeTable escapes;

// Nonzero when some byte of w may need an escape: a byte below 14 (the zero byte, tab, LF and
// CR, with the rare control bytes that turn out to need none) or a '\'. Whole words of names
// and values hold neither, so most are copied as they are.
template <typename Word>
constexpr Word may_need_escape(Word w) {
    constexpr Word ones = static_cast<Word>(~Word{0} / 255);
    constexpr Word highs = static_cast<Word>(ones * 0x80);
    const Word low = static_cast<Word>((w - ones * 14) & ~w & highs);
    const Word x = static_cast<Word>(w ^ (ones * '\\'));
    const Word backslash = static_cast<Word>((x - ones) & ~x & highs);
    return low | backslash;
}

template <typename Word>
Word load(const char* bytes) {
    Word w;
    std::memcpy(&w, bytes, sizeof w);
    return w;
}

template <typename Word>
char* store(char* out, Word w) {
    std::memcpy(out, &w, sizeof w);
    return out + sizeof w;
}

// A byte at a time, for the words that hold a byte to escape and for the shortest fields.
char* put_escaped_bytes(char* out, const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const char escape = escapes.after_backslash[static_cast<unsigned char>(bytes[i])];
        if (escape == 0) {
            *out++ = bytes[i];
        } else {
            *out++ = '\\';
            *out++ = escape;
        }
    }
    return out;
}

}  // namespace

char* put_escaped(char* out, const char* bytes, std::size_t n) {
    using Word = std::uint64_t;
    if (n < sizeof(Word)) {
        // Four bytes and up: the first four and the last four, which may overlap.
        if (n >= 4) {
            const auto first = load<std::uint32_t>(bytes);
            const auto last = load<std::uint32_t>(bytes + n - 4);
            if ((may_need_escape(first) | may_need_escape(last)) == 0) {
                store(out, first);
                store(out + n - 4, last);
                return out + n;
            }
        }
        return put_escaped_bytes(out, bytes, n);
    }
    std::size_t i = 0;
    for (; n - i >= sizeof(Word); i += sizeof(Word)) {
        const Word w = load<Word>(bytes + i);
        out = may_need_escape(w) == 0 ? store(out, w) : put_escaped_bytes(out, bytes + i, sizeof(Word));
    }
    if (i == n) return out;
    // The rest in the field's last word. When that holds nothing to escape, the bytes of it
    // already written were copied as they are and end at `out`: the word goes over them.
    const Word last = load<Word>(bytes + n - sizeof(Word));
    if (may_need_escape(last) == 0) {
        store(out - (i - (n - sizeof(Word))), last);
        return out + (n - i);
    }
    return put_escaped_bytes(out, bytes + i, n - i);
}

FieldWriter::FieldWriter() : sink_(stdout, true) { take_room(0); }

void FieldWriter::take_room(std::size_t n) {
    at_ = sink_.reserve(n);
    end_ = at_ + sink_.room();
}

void FieldWriter::make_room(std::size_t n) {
    sink_.commit(at_);
    take_room(n);
}

void FieldWriter::raw_in_pieces(const char* bytes, std::size_t n) {
    while (n > 0) {
        if (room() == 0) make_room(std::min(n, OutputSink::record_room));
        const std::size_t take = std::min(room(), n);
        std::memcpy(at_, bytes, take);
        at_ += take;
        bytes += take;
        n -= take;
    }
}

void FieldWriter::field_in_pieces(const char* bytes, std::size_t n) {
    while (n > 0) {
        const std::size_t take = std::min(n, field_most_inline);
        if (2 * take > room()) make_room(2 * take);
        at_ = put_escaped(at_, bytes, take);
        bytes += take;
        n -= take;
    }
}

void FieldWriter::number(long long value) {
    constexpr std::size_t most = 20;  // "-9223372036854775808"
    if (room() < most) make_room(most);
    at_ = std::to_chars(at_, at_ + most, value).ptr;
}

bool FieldWriter::flush() {
    sink_.commit(at_);
    sink_.flush();
    take_room(0);  // the block starts over
    if (!failed_ && sink_.failed()) {
        failed_ = true;
        error_ = sink_.failure_errno();
    }
    if (!failed_ && std::fflush(stdout) != 0) {
        failed_ = true;
        error_ = errno;
    }
    if (failed_) {
        if (error_ == 0) error_ = EIO;
        errno = error_;
    }
    return !failed_;
}

LinePrefix::LinePrefix(const char* shown_name, std::size_t element_most) {
    const std::size_t name_length = shown_name != nullptr ? std::strlen(shown_name) : 0;
    // Every byte of the name and the element escaped, each with its tab, and the line's
    // digits with the room that their copy takes.
    text_.reset(new char[2 * name_length + 1 + sizeof digits_.digits + 1 + 2 * element_most + 1]);
    digits_.set(line_);
    if (shown_name != nullptr) {
        char* at = put_escaped(text_.get(), shown_name, name_length);
        *at++ = '\t';
        name_size_ = static_cast<std::size_t>(at - text_.get());
    }
    size_ = name_size_;
}

void LinePrefix::set_tag(long long line, const char* element, std::size_t length) {
    // Tags come in the order of their lines, most on the line of the one before or a few
    // lines on: the digits are counted up from there rather than made anew.
    constexpr long long most_counted = 8;
    if (line < line_ || line - line_ > most_counted) {
        digits_.set(line);
        line_ = line;
    }
    for (; line_ < line; ++line_) digits_.increment();
    char* at = write_line_digits(text_.get() + name_size_, digits_, true);
    *at++ = '\t';
    at = put_escaped(at, element, length);
    *at++ = '\t';
    size_ = static_cast<std::size_t>(at - text_.get());
}
