// SPDX-License-Identifier: MIT
// token.h - one token as the tokenizer hands it out in batches: its bytes, kind, flags, line
// and where in the input it begins.
#pragma once
#include <cstddef>
#include <cstdint>

// The capacity of the token buffers that listings and batches read into: tokens of up to
// 4095 bytes. Every other size of a token or a record is worked out from it.
inline constexpr int token_buffer_bytes = 4096;

// Kinds and flags, with the values of the C interface's.
inline constexpr std::uint8_t token_text = 0;
inline constexpr std::uint8_t token_tag = 1;
inline constexpr std::uint8_t token_comment = 2;
inline constexpr unsigned token_truncated = 1;  // cut: it goes on in the next token
inline constexpr unsigned token_continued = 2;  // it goes on from the previous, cut token
inline constexpr unsigned token_line_feed = 4;  // a line feed ended it and is its last byte

struct TokenSpan {
    // In the input's bytes at hand (valid until the lexer next reads) or in a token buffer of
    // the caller's; not followed by a zero byte. Zero bytes of the input stay raw.
    const char* bytes;
    std::size_t length;
    int kind;
    unsigned flags;
    std::int64_t line;    // the input line it began on, from 1
    std::int64_t offset;  // the input offset of its first byte, from 0, every byte counted
    std::int64_t column;  // that byte's column within its line, from 1
    // kind * 8 + flags again, as one index (of a record's frame, say) that needs no arithmetic.
    unsigned shape;
};

inline constexpr unsigned token_shape(int kind, unsigned flags) { return static_cast<unsigned>(kind) << 3 | flags; }
