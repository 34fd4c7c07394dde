// SPDX-License-Identifier: MIT
// window_stops.h - where, among the bytes a window holds, a simple token may stop.
// Worked out once per window, 64 bytes at a time, and then asked once per token: a token's
// end is then one bit scan away, with no loop whose length depends on the token.
#pragma once
#include <cstdint>

#include "tokenizer/stop_masks.h"
#include "tokenizer/xml_file.h"

struct WindowStops {
    // Bit i stands for area[xml_pushback_room + i]. `text` has the bytes at which a text token
    // stops (CR, LF, a zero byte, '<'), `tag` those of a tag token (the same with '>'); bits
    // past the window's limit are clear.
    std::uint64_t text[2];
    std::uint64_t tag[2];
    unsigned serial = 0;  // the window they describe, as it was at this serial (0: none yet)
};

inline void compute_window_stops(WindowStops& stops, const XML_FILE* file) {
    // The window is two 64-byte blocks, classified as the bulk path classifies its blocks.
    static_assert(xml_window_bytes == 2 * 64, "a window is two stop-mask blocks");
    std::uint64_t text[2];
    std::uint64_t tag[2];
    stop_mask_function()(file->area + xml_pushback_room, 2, text, tag);
    // Only the bytes up to the limit are the window's.
    const int valid = file->limit - xml_pushback_room;
    for (int w = 0; w < 2; ++w) {
        const int bits = valid - 64 * w;
        const std::uint64_t keep = bits >= 64 ? ~std::uint64_t{0} : bits <= 0 ? 0 : (std::uint64_t{1} << bits) - 1;
        stops.text[w] = text[w] & keep;
        stops.tag[w] = tag[w] & keep;
    }
    stops.serial = file->serial;
}

// How many bits past bit `from` (0..127) the next set bit of `map` stands, or -1 if none.
inline int next_stop(const std::uint64_t map[2], int from) {
    if (from < 64) {
        if (const std::uint64_t b = map[0] >> from) return __builtin_ctzll(b);
        return map[1] ? 64 - from + __builtin_ctzll(map[1]) : -1;
    }
    const std::uint64_t b = map[1] >> (from - 64);
    return b ? __builtin_ctzll(b) : -1;
}
