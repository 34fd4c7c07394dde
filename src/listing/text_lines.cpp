// SPDX-License-Identifier: MIT
// text_lines.cpp - line ends, preformatted text and the hand-over of full blocks.
#include "listing/text_lines.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr bool is_html_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

constexpr TextByteClasses make_classes() {
    TextByteClasses classes;
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        classes.word[c] = byte != 0 && !is_html_blank(byte);
        classes.word_no_amp[c] = classes.word[c] && byte != '&';
        classes.blank[c] = is_html_blank(byte);
    }
    return classes;
}

}  // namespace

constexpr TextByteClasses text_byte_classes = make_classes();

unsigned char* TextLines::settle_at(unsigned char* at) {
    if (breaks_ != 0) {
        if (wrote_any_) {
            while (line_ends_ < breaks_) {
                *at++ = '\n';
                ++line_ends_;
            }
        }
        breaks_ = 0;
    } else if (separator_ != 0 && line_ends_ == 0) {
        *at++ = static_cast<unsigned char>(separator_);
    }
    separator_ = 0;
    return at;
}

void TextLines::preserved(const unsigned char* bytes, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        // A zero byte is dropped, and the text never begins with a line end.
        if (bytes[i] == 0 || (bytes[i] == '\n' && !wrote_any_)) {
            ++i;
            continue;
        }
        const void* zero = std::memchr(bytes + i, 0, n - i);
        const std::size_t end = zero != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - bytes) : n;
        if (block_bytes - used_ < 2) hand_over();
        used_ = static_cast<std::size_t>(settle_at(block_ + used_) - block_);
        put(bytes + i, end - i);
        wrote_any_ = true;
        // The line feeds the run ends with, added to those before it when it is nothing else.
        std::size_t feeds = 0;
        while (feeds < end - i && bytes[end - 1 - feeds] == '\n') ++feeds;
        // (Counted up to the blank line that is the most ever asked for.)
        const std::size_t ends = feeds == end - i ? static_cast<std::size_t>(line_ends_) + feeds : feeds;
        line_ends_ = ends < 2 ? static_cast<int>(ends) : 2;
        i = end;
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
    if (!failed_ && used_ > 0 && sink_.write(sink_.context, block_, used_) != 0) {
        failed_ = true;
        failure_errno_ = errno;
    }
    used_ = 0;
}

bool TextLines::finish() {
    if (wrote_any_ && line_ends_ == 0) {
        if (used_ == block_bytes) hand_over();
        block_[used_++] = '\n';
    }
    hand_over();
    return !failed_;
}
