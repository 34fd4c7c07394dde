// SPDX-License-Identifier: MIT
// byte_class.h - the byte classes the reader scans by. ASCII only: no locale, and every
// byte 0x80..0xFF is an ordinary character.
#pragma once
#include <array>
#include <cstdint>

#include "tokenizer/stop_bytes.h"

inline constexpr std::uint8_t byte_line_end = 0x01;   // a line end (stop_bytes.h)
inline constexpr std::uint8_t byte_text_end = 0x04;   // where a text stops
inline constexpr std::uint8_t byte_tag_end = 0x08;    // where a tag stops
inline constexpr std::uint8_t byte_cut_space = 0x10;  // ' ', '\t', '\f': where a long token may be cut

inline constexpr std::array<std::uint8_t, 256> byte_classes = [] {
    std::array<std::uint8_t, 256> t{};
    for (const unsigned char c : stop_bytes::line_ends) t[c] = byte_line_end;
    t[stop_bytes::text_end] = byte_text_end;
    t[stop_bytes::tag_end] = byte_tag_end;
    t[' '] = byte_cut_space;
    t['\t'] = byte_cut_space;
    t['\f'] = byte_cut_space;
    return t;
}();

// White space as a comment's closing "--" may be followed by it: 0x09..0x0D and blank.
constexpr bool is_ascii_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

constexpr bool is_cut_space(unsigned char c) { return (byte_classes[c] & byte_cut_space) != 0; }
