// SPDX-License-Identifier: MIT
#include "listing/text_lines.h"

#include <cstring>

namespace {

// The whitespace of a page (space, tab, line feed, form feed, CR), and the zero byte, which
// the page's parser drops from its text; every other byte is part of a word.
constexpr bool is_html_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

struct WordBytes {
    bool table[256] = {};
    constexpr WordBytes() {
        for (int c = 0; c < 256; ++c) table[c] = c != 0 && !is_html_blank(static_cast<unsigned char>(c));
    }
};
constexpr WordBytes kWordBytes;

}  // namespace

void TextLines::collapsed(const unsigned char* bytes, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        if (!kWordBytes.table[bytes[i]]) {
            if (bytes[i] != 0 && separator_ == 0) separator_ = ' ';
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < n && kWordBytes.table[bytes[end]]) ++end;
        settle();
        put(bytes + i, end - i);
        line_ends_ = 0;
        wrote_any_ = true;
        i = end;
    }
}

void TextLines::preserved(const unsigned char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = bytes[i];
        // A zero byte is dropped, and the text never begins with a line end.
        if (c == 0 || (c == '\n' && !wrote_any_)) continue;
        settle();
        put(c);
        wrote_any_ = true;
        line_ends_ = c == '\n' ? line_ends_ + 1 : 0;
    }
}

void TextLines::put(const unsigned char* bytes, std::size_t n) {
    while (n > block_bytes - used_) {
        const std::size_t part = block_bytes - used_;
        std::memcpy(block_ + used_, bytes, part);
        used_ += part;
        bytes += part;
        n -= part;
        hand_over();
    }
    std::memcpy(block_ + used_, bytes, n);
    used_ += n;
}

void TextLines::hand_over() {
    if (!failed_ && used_ > 0 && sink_.write(sink_.context, block_, used_) != 0) failed_ = true;
    used_ = 0;
}

bool TextLines::finish() {
    if (wrote_any_ && line_ends_ == 0) put('\n');
    hand_over();
    return !failed_;
}
