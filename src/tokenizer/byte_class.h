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

#include "common/simd.h"

#if QUARVEL_SSE2
namespace byte_scan_detail {
inline __m128i splat(char c) { return _mm_set1_epi8(c); }
// The two delimiters a token can end at, ready to compare: kept, not built on every scan.
alignas(16) inline constexpr unsigned char delimiter_blocks[2][16] = {
    {'<', '<', '<', '<', '<', '<', '<', '<', '<', '<', '<', '<', '<', '<', '<', '<'},
    {'>', '>', '>', '>', '>', '>', '>', '>', '>', '>', '>', '>', '>', '>', '>', '>'}};
inline __m128i delimiter_block(unsigned char delimiter) {
    if (delimiter != '<' && delimiter != '>') return splat(static_cast<char>(delimiter));
    return _mm_load_si128(reinterpret_cast<const __m128i*>(delimiter_blocks[delimiter == '>']));
}
// Bit i set where byte i of the block is '\r', '\n' or `delimiter` (a splat of it), or, when
// asked, a zero byte.
template <bool also_zero>
unsigned stop_mask(__m128i block, __m128i delimiter) {
    __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(block, splat('\r')), _mm_cmpeq_epi8(block, splat('\n'))),
        _mm_cmpeq_epi8(block, delimiter));
    if (also_zero) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, _mm_setzero_si128()));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
}  // namespace byte_scan_detail
#endif

// The number of bytes of p[0..len) before the first '\r', '\n' or `delimiter` (or zero byte,
// with also_zero), len if none. Reads whole 16-byte blocks: up to 16 bytes past p + len must
// be readable. A stop found past len in the last block means there is none before len.
template <bool also_zero = false>
inline int scan_until_stop(const unsigned char* p, int len, unsigned char delimiter) {
#if QUARVEL_SSE2
    const __m128i d = byte_scan_detail::delimiter_block(delimiter);
    for (int i = 0;; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (const unsigned m = byte_scan_detail::stop_mask<also_zero>(block, d)) {
            const int at = i + __builtin_ctz(m);
            return at < len ? at : len;
        }
        if (i + 16 >= len) return len;
    }
#else
    for (int i = 0; i < len; ++i) {
        const unsigned char c = p[i];
        if (c == '\r' || c == '\n' || c == delimiter || (also_zero && c == 0)) return i;
    }
    return len;
#endif
}

// As scan_until_stop, and copies those bytes and the stop byte to `out` on the way. May
// write whole 16-byte blocks: `out` must have room for len + 16 bytes.
template <bool also_zero = false>
inline int copy_until_stop(char* out, const unsigned char* p, int len, unsigned char delimiter) {
#if QUARVEL_SSE2
    const __m128i d = byte_scan_detail::delimiter_block(delimiter);
    for (int i = 0;; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), block);
        if (const unsigned m = byte_scan_detail::stop_mask<also_zero>(block, d)) {
            const int at = i + __builtin_ctz(m);
            return at < len ? at : len;
        }
        if (i + 16 >= len) return len;
    }
#else
    // The stop byte is copied too, as the block copy above does.
    const int run = scan_until_stop<also_zero>(p, len, delimiter);
    for (int i = 0; i < run + 1 && i < len; ++i) out[i] = static_cast<char>(p[i]);
    return run;
#endif
}

// Copies `count` bytes in whole 16-byte blocks, two of them at least: up to 31 bytes past
// both ends may be read and written, and both sides must have that room. For the short
// copies of most tokens this beats a call.
inline void copy_blocks(char* out, const unsigned char* p, int count) {
#if QUARVEL_SSE2
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
    for (int i = 32; i < count; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    }
#else
    for (int i = 0; i < count; ++i) out[i] = static_cast<char>(p[i]);
#endif
}

// The same with four blocks at least: up to 63 bytes past both ends may be read and written.
// Most tokens are shorter than 64 bytes, so most copies take no branch at all.
inline void copy_four_blocks(char* out, const unsigned char* p, int count) {
#if QUARVEL_SSE2
    for (int i = 0; i < 64; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    }
    for (int i = 64; i < count; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    }
#else
    for (int i = 0; i < count; ++i) out[i] = static_cast<char>(p[i]);
#endif
}
