// SPDX-License-Identifier: MIT
// byte_class.h - the byte classes the reader scans by. ASCII only: no locale, and every
// byte 0x80..0xFF is an ordinary character.
#pragma once
#include <array>
#include <cstdint>

inline constexpr std::uint8_t byte_cr = 0x01;         // '\r'
inline constexpr std::uint8_t byte_lf = 0x02;         // '\n'
inline constexpr std::uint8_t byte_lt = 0x04;         // '<'
inline constexpr std::uint8_t byte_gt = 0x08;         // '>'
inline constexpr std::uint8_t byte_cut_space = 0x10;  // ' ', '\t', '\f': where a long token may be cut

inline constexpr std::array<std::uint8_t, 256> byte_classes = [] {
    std::array<std::uint8_t, 256> t{};
    t['\r'] = byte_cr;
    t['\n'] = byte_lf;
    t['<'] = byte_lt;
    t['>'] = byte_gt;
    t[' '] = byte_cut_space;
    t['\t'] = byte_cut_space;
    t['\f'] = byte_cut_space;
    return t;
}();

// White space as a comment's closing "--" may be followed by it: 0x09..0x0D and blank.
constexpr bool is_ascii_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

constexpr bool is_cut_space(unsigned char c) { return (byte_classes[c] & byte_cut_space) != 0; }
