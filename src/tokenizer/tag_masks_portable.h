// SPDX-License-Identifier: MIT
// tag_masks_portable.h - the bit masks of a tag's bytes (tag_masks.h), a byte at a time: the
// reference the other instruction sets are tested against. tag_masks.h chooses; nothing else
// includes this file but tests.
#pragma once
#include <cstdint>

// Bit i of each mask tells about byte i of the 64 classified.
struct TagMasks {
    std::uint64_t quote;        // '"'
    std::uint64_t equals;       // '='
    std::uint64_t not_in_name;  // what no attribute's name ends with: space, '/', '"', '='
    std::uint64_t stop;         // '>', and what the common shape of a tag has none of: '\'' and
                                // every byte below ' ' (tab, line feed, form feed, CR, the
                                // zero byte, the other control bytes)
};

namespace portable_tag_masks {

inline TagMasks classify(const unsigned char* bytes) {
    TagMasks masks{};
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned char c = bytes[i];
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (c == '"') masks.quote |= bit;
        if (c == '=') masks.equals |= bit;
        if (c == ' ' || c == '/' || c == '"' || c == '=') masks.not_in_name |= bit;
        if (c == '>' || c == '\'' || c < ' ') masks.stop |= bit;
    }
    return masks;
}

}  // namespace portable_tag_masks
