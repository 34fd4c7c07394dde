// SPDX-License-Identifier: MIT
// stop_bytes.h - the bytes at which a token may stop: the one definition that every scan of
// every instruction set (scan_portable.h, scan_sse2.h, stop_masks_avx2.cpp) and the byte
// classes of the general reader are made from. Data only, so that a file built for another
// instruction set may use it too.
#pragma once
#include <array>

namespace stop_bytes {

// A line end stops every token: a line feed, or a CR (alone or before a line feed).
inline constexpr std::array<unsigned char, 2> line_ends{'\n', '\r'};
// A text stops at the '<' that starts a tag; a tag at the '>' that may end it.
inline constexpr unsigned char text_end = '<';
inline constexpr unsigned char tag_end = '>';
// The stop masks stop a text and a tag alike at the line ends and at a zero byte, which no
// simple token holds; then at the text's or the tag's own end byte.
inline constexpr std::array<unsigned char, 3> in_both_masks{line_ends[0], line_ends[1], 0};

}  // namespace stop_bytes
