// SPDX-License-Identifier: MIT
// tag_masks.h - a tag's attributes read from bit masks of 64 bytes, where they have the shape
// nearly every real tag's have: name="value", apart by spaces, perhaps a '/' before the '>'.
// There the masks give the tag's end with no branch per byte or per attribute, 64 bytes at a
// time for a tag longer than that; the tag walk of the markup run (markup_run.h) reads every
// other tag.
//
// The masks of each instruction set (tag_masks_sse2.h, tag_masks_portable.h) are the same
// bits; nothing above this header knows which one runs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/simd.h"
#include "tokenizer/tag_masks_portable.h"
#if QUARVEL_SSE2
#include "tokenizer/tag_masks_sse2.h"
#endif

// Whether the attributes of a tag, from the byte behind its name on (a space or '/', bytes[0],
// byte 0 of `masks`), have the common shape within the 64 bytes; then its closing '>' in
// `end`. Where they do, the tag walk finds the same end, and no line feed, CR or zero byte
// stands in them. Their shape, before the first '>':
//   - no '\'', tab, line feed, form feed, CR, zero byte or other control byte stands
//     anywhere, values included: tags with those are rare, and the walk takes them (a tab
//     stands in about one tag with attributes of 2,000 in the XML corpus, none in the HTML
//     one, and telling it from a space would cost a compare in each 16 bytes of every tag);
//   - every '"' that opens a value stands right behind a '=', and every '=' outside the
//     values right before a '"', so that no value is unquoted and no blank stands around a
//     '=';
//   - the byte before each such '=' ends an attribute's name: it is none of space, '/', '"',
//     '=' (a '=' behind one of them starts a name, and the '"' after it goes on with it);
//   - that '>' stands outside the values.
// The end is taken as the first '>', found in few steps for the next token to start on; the
// rest only decides whether that holds, and the run goes on on that guess.
inline bool common_attributes_shape(const TagMasks& masks, const unsigned char* bytes, unsigned& end) {
    end = static_cast<unsigned>(__builtin_ctzll(masks.stop | std::uint64_t{1} << 63));
    const std::uint64_t before_end = (std::uint64_t{1} << end) - 1;
    const std::uint64_t quotes = masks.quote & before_end;
    // Bit i set where an odd number of quotes stand at 0..i: the openers and the values' bytes.
    // In the common shape the openers are the quotes right behind a '=' and the others close
    // them, so each value's bits are its closer's bit less its opener's: the difference of the
    // two sets. That guess is the quotes' parity exactly where its edges (each bit that differs
    // from the one below it) are the quotes, as parity and edges determine each other; where
    // they are not (two openers in a row, or a closer behind a '=' in a value), the tag goes to
    // the walk. It spares the six steps of shifts that work the parity out, about 8
    // instructions a tag with attributes.
    const std::uint64_t guessed_openers = quotes & (masks.equals << 1);
    const std::uint64_t inside = (quotes ^ guessed_openers) - guessed_openers;
    const std::uint64_t equals = masks.equals & ~inside & before_end;
    const std::uint64_t openers = quotes & inside;
    return bytes[end] == '>' && (inside ^ (inside << 1)) == quotes && (inside >> end & 1) == 0 &&
           (equals << 1) == openers && ((equals >> 1) & masks.not_in_name) == 0;
}

// Where the attributes are read from masks: wherever SSE2 classifies 64 bytes in a few
// instructions. A byte at a time, the classes would cost more than the walk they spare.
#if QUARVEL_SSE2
inline constexpr bool tag_masks_pay = true;
// The masks of the 64 bytes up to their first stop at least, the bits behind it perhaps clear:
// the shape looks at none of them. Most tags stop within 32 bytes, so those come first, then
// 16 at a time.
inline TagMasks classify_tag_to_stop(const unsigned char* bytes) {
    TagMasks masks{};
    sse2_tag_masks::classify_blocks<0, 2>(bytes, masks);
    if (masks.stop == 0) {
        sse2_tag_masks::classify_blocks<2, 3>(bytes, masks);
        if (masks.stop == 0) sse2_tag_masks::classify_blocks<3, 4>(bytes, masks);
    }
    return masks;
}
#else
inline constexpr bool tag_masks_pay = false;
inline TagMasks classify_tag_to_stop(const unsigned char* bytes) { return portable_tag_masks::classify(bytes); }
#endif

// common_attributes_shape of the 64 bytes from `bytes`, all of which must be readable.
inline bool common_attributes_end(const unsigned char* bytes, unsigned& end) {
    return common_attributes_shape(classify_tag_to_stop(bytes), bytes, end);
}

// common_attributes_shape over a tag longer than the 64 bytes: attributes whose first 64 bytes
// from `bytes` on, of `first` (classified whole), hold no stop are read on 64 bytes at a time,
// the quotes' parity, the last '=' outside the values and the last byte that no name ends with
// carried from each 64 to the next, so that a value may open in one and close in a later one,
// and a '=' end one before the '"' that begins the next. True when the attributes have the
// common shape up to their first stop, a '>' outside the values short of `room` bytes from
// `bytes` (from where on the 64 bytes behind may not be read); then that '>' is at bytes[end].
inline bool long_common_attributes_end(const TagMasks& first, const unsigned char* bytes, std::size_t room,
                                       std::size_t& end) {
    TagMasks masks = first;
    std::uint64_t outside = 0;  // all ones where a value goes on from the previous 64
    std::uint64_t equals_before = 0;
    std::uint64_t not_in_name_before = 0;
    for (std::size_t at = 0;;) {
        const unsigned stop = masks.stop != 0 ? static_cast<unsigned>(__builtin_ctzll(masks.stop)) : 64;
        const std::uint64_t before_stop = stop < 64 ? (std::uint64_t{1} << stop) - 1 : ~std::uint64_t{0};
        const std::uint64_t quotes = masks.quote & before_stop;
        std::uint64_t inside = quotes;
        for (unsigned shift = 1; shift < 64; shift *= 2) inside ^= inside << shift;
        inside ^= outside;
        const std::uint64_t equals = masks.equals & ~inside & before_stop;
        const std::uint64_t openers = quotes & inside;
        if (((equals << 1) | equals_before) != openers) return false;
        if ((equals & ((masks.not_in_name << 1) | not_in_name_before)) != 0) return false;
        if (stop < 64) {
            end = at + stop;
            return bytes[end] == '>' && (inside >> stop & 1) == 0 && end < room;
        }
        outside = std::uint64_t{0} - (inside >> 63);
        equals_before = equals >> 63;
        not_in_name_before = masks.not_in_name >> 63;
        at += 64;
        if (at >= room) return false;
        masks = classify_tag_to_stop(bytes + at);
    }
}
