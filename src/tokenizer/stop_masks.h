// SPDX-License-Identifier: MIT
// stop_masks.h - where the stop bytes of 64-byte blocks stand, as bit masks.
// For each block, bit i of its `text` mask is set where byte i may end a text token ('<', LF,
// CR or a zero byte), and bit i of its `tag` mask where it may end a tag token ('>', LF, CR or
// a zero byte).
// One implementation per instruction set, the best the CPU has chosen once at first use;
// nothing above this header knows which one runs.
#pragma once
#include <cstddef>
#include <cstdint>

// Fills text[0..blocks) and tag[0..blocks) for the 64 * blocks bytes from `bytes`, all of
// which must be readable.
using StopMaskFunction = void (*)(const unsigned char* bytes, std::size_t blocks, std::uint64_t* text,
                                  std::uint64_t* tag);

enum class ScanLevel { portable, sse2, avx2 };

// The implementation in use. The build option QUARVEL_SCAN_LEVEL can pin it (to test each
// one); otherwise it is the best the CPU supports.
StopMaskFunction stop_mask_function();
ScanLevel scan_level();
const char* scan_level_name(ScanLevel level);

// Each implementation, for the dispatch and for tests that compare them.
void stop_masks_portable(const unsigned char* bytes, std::size_t blocks, std::uint64_t* text, std::uint64_t* tag);
#if defined(__SSE2__) && !defined(QUARVEL_NO_SIMD)
void stop_masks_sse2(const unsigned char* bytes, std::size_t blocks, std::uint64_t* text, std::uint64_t* tag);
#endif
#if defined(QUARVEL_HAVE_AVX2)
void stop_masks_avx2(const unsigned char* bytes, std::size_t blocks, std::uint64_t* text, std::uint64_t* tag);
#endif
