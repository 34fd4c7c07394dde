// SPDX-License-Identifier: MIT
#include "tokenizer/stop_masks.h"

#include "common/simd.h"
#include "tokenizer/scan_portable.h"
#if QUARVEL_SSE2
#include "tokenizer/scan_sse2.h"
#endif

#if defined(QUARVEL_HAVE_AVX2)
#include <cpuid.h>
#endif

void stop_masks_portable(const unsigned char* bytes, std::size_t blocks, std::uint64_t* text, std::uint64_t* tag) {
    portable_scan::stop_masks(bytes, blocks, text, tag);
}

#if QUARVEL_SSE2
void stop_masks_sse2(const unsigned char* bytes, std::size_t blocks, std::uint64_t* text, std::uint64_t* tag) {
    sse2_scan::stop_masks(bytes, blocks, text, tag);
}
#endif

namespace {

#ifndef QUARVEL_SCAN_LEVEL
#define QUARVEL_SCAN_LEVEL auto
#endif
#define QUARVEL_STRINGIFY2(x) #x
#define QUARVEL_STRINGIFY(x) QUARVEL_STRINGIFY2(x)

constexpr bool same(const char* a, const char* b) {
    return *a == *b && (*a == 0 || same(a + 1, b + 1));
}
constexpr const char* pinned_level = QUARVEL_STRINGIFY(QUARVEL_SCAN_LEVEL);

#if defined(QUARVEL_HAVE_AVX2)
// AVX2 is there when the CPU has it and the system saves the vector registers (OSXSAVE, and
// XCR0 with the SSE and AVX state). Asked with two CPUID instructions, not with the compiler's
// CPU model, whose set-up at start-up runs several more: a virtual machine traps each one, and a
// listing per small file would pay that every time it starts.
bool cpu_has_avx2() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    const bool osxsave = (c & (1u << 27)) != 0;
    const bool avx = (c & (1u << 28)) != 0;
    if (!osxsave || !avx) return false;
    unsigned xcr0_low = 0, xcr0_high = 0;
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    if ((xcr0_low & 6u) != 6u) return false;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    return (b & (1u << 5)) != 0;
}
#endif

ScanLevel best_level() {
    if (same(pinned_level, "portable")) return ScanLevel::portable;
#if QUARVEL_SSE2
    if (same(pinned_level, "sse2")) return ScanLevel::sse2;
#if defined(QUARVEL_HAVE_AVX2)
    // Pinned or not, AVX2 only where the CPU and the system have it.
    if (cpu_has_avx2()) return ScanLevel::avx2;
#endif
    return ScanLevel::sse2;
#else
    return ScanLevel::portable;
#endif
}

StopMaskFunction function_for(ScanLevel level) {
    switch (level) {
#if defined(QUARVEL_HAVE_AVX2)
    case ScanLevel::avx2:
        return stop_masks_avx2;
#endif
#if QUARVEL_SSE2
    case ScanLevel::sse2:
        return stop_masks_sse2;
#endif
    default:
        return stop_masks_portable;
    }
}

}  // namespace

// Chosen once, at first use (a constant from then on: the CPU does not change under a
// running program).
ScanLevel scan_level() {
    static const ScanLevel level = best_level();
    return level;
}

StopMaskFunction stop_mask_function() {
    static const StopMaskFunction function = function_for(scan_level());
    return function;
}

const char* scan_level_name(ScanLevel level) {
    switch (level) {
    case ScanLevel::avx2:
        return "avx2";
    case ScanLevel::sse2:
        return "sse2";
    default:
        return "portable";
    }
}
