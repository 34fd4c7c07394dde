// SPDX-License-Identifier: MIT
// Built with AVX2 enabled for this file alone, and called only where the CPU has it.
// Everything here is its own: no inline function of another file is compiled with AVX2.
#include "tokenizer/stop_masks.h"

#include <immintrin.h>

// Compares each 64-byte block as two 32-byte halves with the stop bytes and packs the results into
// one text and one tag word per block. Both masks share the LF, CR and zero tests and differ only
// in '<' against '>'.
void stop_masks_avx2(const unsigned char* bytes, std::size_t blocks, std::uint64_t* text_masks, std::uint64_t* tag_masks) {
    const __m256i lt = _mm256_set1_epi8('<');
    const __m256i gt = _mm256_set1_epi8('>');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i zero = _mm256_setzero_si256();
    for (std::size_t b = 0; b < blocks; ++b, bytes += 64) {
        // Unaligned loads, so `bytes` needs no particular alignment.
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
        // A match gives 0xFF and a miss 0, so OR keeps the top bit that movemask collects.
        const __m256i both_lo = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(lo, lf), _mm256_cmpeq_epi8(lo, cr)),
                                                _mm256_cmpeq_epi8(lo, zero));
        const __m256i both_hi = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(hi, lf), _mm256_cmpeq_epi8(hi, cr)),
                                                _mm256_cmpeq_epi8(hi, zero));
        // movemask returns a signed int, negative when byte 31 matches; without the cast, widening
        // would smear ones over bits 32 to 63.
        const auto text_lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(both_lo, _mm256_cmpeq_epi8(lo, lt))));
        const auto text_hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(both_hi, _mm256_cmpeq_epi8(hi, lt))));
        const auto tag_lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(both_lo, _mm256_cmpeq_epi8(lo, gt))));
        const auto tag_hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(both_hi, _mm256_cmpeq_epi8(hi, gt))));
        // Widened before the shift, since shifting 32 bits by 32 is undefined. A '<' at byte 40 is
        // bit 8 of text_hi and lands on bit 40.
        text_masks[b] = std::uint64_t{text_lo} | std::uint64_t{text_hi} << 32;
        tag_masks[b] = std::uint64_t{tag_lo} | std::uint64_t{tag_hi} << 32;
    }
}
