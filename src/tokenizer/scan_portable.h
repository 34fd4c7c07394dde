// SPDX-License-Identifier: MIT
// scan_portable.h - the byte scans a byte at a time, for any CPU: the reference the other
// instruction sets are tested against, and what a build without SSE2 runs. byte_scans.h
// chooses; nothing else includes this file but the stop-mask dispatch and tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tokenizer/stop_bytes.h"

namespace portable_scan {

template <std::size_t N>
constexpr bool is_one_of(unsigned char c, const std::array<unsigned char, N>& set) {
    for (const unsigned char s : set) {
        if (c == s) return true;
    }
    return false;
}

// Fills text[0..blocks) and tag[0..blocks) for the 64 * blocks bytes from `bytes` (see
// stop_masks.h).
inline void stop_masks(const unsigned char* bytes, std::size_t blocks, std::uint64_t* text_masks,
                       std::uint64_t* tag_masks) {
    for (std::size_t b = 0; b < blocks; ++b, bytes += 64) {
        std::uint64_t text = 0;
        std::uint64_t tag = 0;
        for (int i = 0; i < 64; ++i) {
            const unsigned char c = bytes[i];
            const bool both = is_one_of(c, stop_bytes::in_both_masks);
            text |= std::uint64_t{both || c == stop_bytes::text_end} << i;
            tag |= std::uint64_t{both || c == stop_bytes::tag_end} << i;
        }
        text_masks[b] = text;
        tag_masks[b] = tag;
    }
}

template <bool also_zero = false>
inline int scan_until_stop(const unsigned char* p, int len, unsigned char delimiter) {
    for (int i = 0; i < len; ++i) {
        const unsigned char c = p[i];
        if (is_one_of(c, stop_bytes::line_ends) || c == delimiter || (also_zero && c == 0)) return i;
    }
    return len;
}

template <bool also_zero = false>
inline int copy_until_stop(char* out, const unsigned char* p, int len, unsigned char delimiter) {
    // The stop byte is copied too, as the block copies do.
    const int run = scan_until_stop<also_zero>(p, len, delimiter);
    for (int i = 0; i < run + 1 && i < len; ++i) out[i] = static_cast<char>(p[i]);
    return run;
}

inline void copy_blocks(char* out, const unsigned char* p, int count) {
    for (int i = 0; i < count; ++i) out[i] = static_cast<char>(p[i]);
}

inline void copy_four_blocks(char* out, const unsigned char* p, int count) {
    for (int i = 0; i < count; ++i) out[i] = static_cast<char>(p[i]);
}

inline int first_line_end_or_zero(const char* token, int end) {
    for (int i = 0; i < end; ++i) {
        if (is_one_of(static_cast<unsigned char>(token[i]), stop_bytes::in_both_masks)) return i;
    }
    return end;
}

inline int copy_finding_line_end_or_zero(char* to, const char* from, int count) {
    std::memcpy(to, from, static_cast<std::size_t>(count));
    return first_line_end_or_zero(from, count);
}

inline std::size_t bytes_through_last_line_feed(const unsigned char* p, std::size_t n) {
    while (n > 0 && p[n - 1] != '\n') --n;
    return n;
}

}  // namespace portable_scan
