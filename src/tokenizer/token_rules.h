// SPDX-License-Identifier: MIT
// token_rules.h - the rules that both of the reader's paths decide by: the general reader
// (general_reader.h) and the run routine (simple_run.h, through simple_token.h). Each is
// written here once, so that the two cannot come to differ.
#pragma once
#include <cstdint>
#include <cstring>

#include "tokenizer/byte_class.h"

// A comment closes at a '>' that follows "--", with white space between them allowed. Only
// the `n` bytes of the current token in front of the '>' count, and white space is skipped
// from its third byte on.
inline bool comment_closes_here(const char* token, std::int64_t n) {
    std::int64_t k = n - 1;
    while (k > 1 && is_ascii_space(static_cast<unsigned char>(token[k]))) --k;
    return k >= 1 && token[k] == '-' && token[k - 1] == '-';
}

// A tag is a comment when its first four bytes are "<!--". Reads four bytes, also of a
// shorter token (whose buffer is larger), so no branch is needed.
inline bool starts_comment(const unsigned char* token) {
    std::uint32_t first;
    std::memcpy(&first, token, 4);
    std::uint32_t opener;
    std::memcpy(&opener, "<!--", 4);
    return first == opener;
}

// A '>' behind "--" inside a tag that is no comment may close a "<!--#" directive embedded in
// it rather than the tag: only the general reader tells which.
inline bool ends_in_two_dashes(const char* token, std::int64_t n) {
    return n >= 2 && token[n - 2] == '-' && token[n - 1] == '-';
}

// A text token that a '<' ends before any byte of it is no token at all: the '<' starts the
// tag at once. The empty rest of a cut text is a token all the same.
inline constexpr bool empty_text_is_skipped(bool continued) { return !continued; }

// Lines and columns: a line ends with each line feed taken (a CR LF or a lone CR came in as
// one), and a byte's column counts from the start of its line, from 1.
inline constexpr std::int64_t column_at(std::int64_t offset, std::int64_t line_start) {
    return offset - line_start + 1;
}
