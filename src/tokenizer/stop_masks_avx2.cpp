// SPDX-License-Identifier: MIT
// Built with AVX2 enabled for this file alone, and called only where the CPU has it.
// Everything here is its own: no inline function of another file is compiled with AVX2 (the
// stop bytes it takes from stop_bytes.h are data).
#include "tokenizer/stop_masks.h"

#include <immintrin.h>

#include <array>

#include "tokenizer/stop_bytes.h"

namespace {

// 0xFF in each byte of the block that is one of `set`.
template <std::size_t N>
__m256i equal_any(__m256i block, const std::array<unsigned char, N>& set) {
    __m256i hit = _mm256_cmpeq_epi8(block, _mm256_set1_epi8(static_cast<char>(set[0])));
    for (std::size_t k = 1; k < N; ++k) {
        hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(block, _mm256_set1_epi8(static_cast<char>(set[k]))));
    }
    return hit;
}

}  // namespace

void stop_masks_avx2(const unsigned char* bytes, std::size_t blocks, std::uint64_t* text_masks, std::uint64_t* tag_masks) {
    const __m256i text_end = _mm256_set1_epi8(static_cast<char>(stop_bytes::text_end));
    const __m256i tag_end = _mm256_set1_epi8(static_cast<char>(stop_bytes::tag_end));
    for (std::size_t b = 0; b < blocks; ++b, bytes += 64) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
        const __m256i both_lo = equal_any(lo, stop_bytes::in_both_masks);
        const __m256i both_hi = equal_any(hi, stop_bytes::in_both_masks);
        const auto text_lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(both_lo, _mm256_cmpeq_epi8(lo, text_end))));
        const auto text_hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(both_hi, _mm256_cmpeq_epi8(hi, text_end))));
        const auto tag_lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(both_lo, _mm256_cmpeq_epi8(lo, tag_end))));
        const auto tag_hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(both_hi, _mm256_cmpeq_epi8(hi, tag_end))));
        text_masks[b] = std::uint64_t{text_lo} | std::uint64_t{text_hi} << 32;
        tag_masks[b] = std::uint64_t{tag_lo} | std::uint64_t{tag_hi} << 32;
    }
}
