// SPDX-License-Identifier: MIT
// tag_masks_sse2.h - the bit masks of a tag's bytes (tag_masks.h), 16 bytes at a time with
// SSE2. tag_masks.h chooses; nothing else includes this file but tests.
#pragma once
#include <cstdint>

#include <emmintrin.h>

#include "tokenizer/tag_masks_portable.h"

namespace sse2_tag_masks {

inline std::uint64_t bits_of(__m128i hits, unsigned block) {
    return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(hits))} << (16 * block);
}

// Adds the masks of blocks [from, to) of the 64 bytes to `masks`.
template <unsigned from, unsigned to>
inline void classify_blocks(const unsigned char* bytes, TagMasks& masks) {
    for (unsigned block = from; block < to; ++block) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * block));
        const __m128i space = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
        const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
        const __m128i equals = _mm_cmpeq_epi8(v, _mm_set1_epi8('='));
        // Bytes below ' ': those the unsigned minimum with the byte before ' ' leaves as they are.
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(' ' - 1)), v);
        const __m128i single = _mm_cmpeq_epi8(v, _mm_set1_epi8('\''));
        const __m128i gt = _mm_cmpeq_epi8(v, _mm_set1_epi8('>'));
        const __m128i slash = _mm_cmpeq_epi8(v, _mm_set1_epi8('/'));
        masks.quote |= bits_of(quote, block);
        masks.equals |= bits_of(equals, block);
        masks.not_in_name |= bits_of(_mm_or_si128(_mm_or_si128(space, slash), _mm_or_si128(quote, equals)), block);
        masks.stop |= bits_of(_mm_or_si128(control, _mm_or_si128(single, gt)), block);
    }
}

inline TagMasks classify(const unsigned char* bytes) {
    TagMasks masks{};
    classify_blocks<0, 4>(bytes, masks);
    return masks;
}

}  // namespace sse2_tag_masks
