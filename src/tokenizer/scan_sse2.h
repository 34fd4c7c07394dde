// SPDX-License-Identifier: MIT
// scan_sse2.h - the byte scans 16 bytes at a time with SSE2, the baseline of x86-64 (and of
// a 32-bit x86 build that asks for it). byte_scans.h chooses; nothing else includes this file
// but the stop-mask dispatch and tests.
#pragma once
#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

#include "tokenizer/stop_bytes.h"

namespace sse2_scan {

inline __m128i splat(char c) { return _mm_set1_epi8(c); }

// 0xFF in each byte of the block that is one of `set`.
template <std::size_t N>
inline __m128i equal_any(__m128i block, const std::array<unsigned char, N>& set) {
    __m128i hit = _mm_cmpeq_epi8(block, splat(static_cast<char>(set[0])));
    for (std::size_t k = 1; k < N; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, splat(static_cast<char>(set[k]))));
    return hit;
}

// The two delimiters a token can end at, ready to compare: kept, not built on every scan.
struct DelimiterBlocks {
    alignas(16) unsigned char bytes[2][16];
};
inline constexpr DelimiterBlocks delimiter_blocks = [] {
    DelimiterBlocks blocks{};
    for (int i = 0; i < 16; ++i) {
        blocks.bytes[0][i] = stop_bytes::text_end;
        blocks.bytes[1][i] = stop_bytes::tag_end;
    }
    return blocks;
}();
inline __m128i delimiter_block(unsigned char delimiter) {
    if (delimiter != stop_bytes::text_end && delimiter != stop_bytes::tag_end) {
        return splat(static_cast<char>(delimiter));
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(delimiter_blocks.bytes[delimiter == stop_bytes::tag_end]));
}

// Bit i set where byte i of the block is a line end or `delimiter` (a splat of it), or, when
// asked, a zero byte.
template <bool also_zero>
unsigned stop_mask(__m128i block, __m128i delimiter) {
    __m128i hit = _mm_or_si128(equal_any(block, stop_bytes::line_ends), _mm_cmpeq_epi8(block, delimiter));
    if (also_zero) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, _mm_setzero_si128()));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

// Bit i set where byte i of the block is a stop byte of both masks: a line end or a zero byte.
inline unsigned line_end_or_zero_mask(__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(equal_any(v, stop_bytes::in_both_masks)));
}

inline void stop_masks(const unsigned char* bytes, std::size_t blocks, std::uint64_t* text_masks,
                       std::uint64_t* tag_masks) {
    const __m128i text_end = splat(static_cast<char>(stop_bytes::text_end));
    const __m128i tag_end = splat(static_cast<char>(stop_bytes::tag_end));
    for (std::size_t b = 0; b < blocks; ++b, bytes += 64) {
        std::uint64_t text = 0;
        std::uint64_t tag = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
            const __m128i both = equal_any(v, stop_bytes::in_both_masks);
            const auto t = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(both, _mm_cmpeq_epi8(v, text_end))));
            const auto g = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(both, _mm_cmpeq_epi8(v, tag_end))));
            text |= std::uint64_t{t} << (16 * i);
            tag |= std::uint64_t{g} << (16 * i);
        }
        text_masks[b] = text;
        tag_masks[b] = tag;
    }
}

template <bool also_zero = false>
inline int scan_until_stop(const unsigned char* p, int len, unsigned char delimiter) {
    const __m128i d = delimiter_block(delimiter);
    for (int i = 0;; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (const unsigned m = stop_mask<also_zero>(block, d)) {
            const int at = i + __builtin_ctz(m);
            return at < len ? at : len;
        }
        if (i + 16 >= len) return len;
    }
}

template <bool also_zero = false>
inline int copy_until_stop(char* out, const unsigned char* p, int len, unsigned char delimiter) {
    const __m128i d = delimiter_block(delimiter);
    for (int i = 0;; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), block);
        if (const unsigned m = stop_mask<also_zero>(block, d)) {
            const int at = i + __builtin_ctz(m);
            return at < len ? at : len;
        }
        if (i + 16 >= len) return len;
    }
}

inline void copy_blocks(char* out, const unsigned char* p, int count) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
    for (int i = 32; i < count; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    }
}

inline void copy_four_blocks(char* out, const unsigned char* p, int count) {
    for (int i = 0; i < 64; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    }
    for (int i = 64; i < count; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    }
}

inline int first_line_end_or_zero(const char* token, int end) {
    for (int i = 0; i < end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(token + i));
        if (const unsigned m = line_end_or_zero_mask(v)) {
            const int at = i + __builtin_ctz(m);
            return at < end ? at : end;  // one past the token does not count
        }
    }
    return end;
}

inline int copy_finding_line_end_or_zero(char* to, const char* from, int count) {
    for (int i = 0; i < count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
        if (const unsigned m = line_end_or_zero_mask(v)) {
            const int at = i + __builtin_ctz(m);
            return at < count ? at : count;
        }
    }
    return count;
}

inline std::size_t bytes_through_last_line_feed(const unsigned char* p, std::size_t n) {
    const __m128i lf = splat('\n');
    for (; n >= 16; n -= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
        // The highest bit set is the last line feed of the block.
        if (found != 0) return n - 16 + static_cast<std::size_t>(32 - __builtin_clz(found));
    }
    while (n > 0 && p[n - 1] != '\n') --n;
    return n;
}

}  // namespace sse2_scan
