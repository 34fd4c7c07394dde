// SPDX-License-Identifier: MIT
// block_masks.h - the stop masks of the input's bytes at hand, a batch of 64-byte blocks
// classified at a time, and read as the stop bits of the 64 bytes from any place on.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tokenizer/stop_masks.h"

inline constexpr std::size_t block_mask_batch = 16;  // at most 1 KB of input classified per call

class BlockMasks {
public:
    BlockMasks(const unsigned char* data, std::size_t readable)
        : data_(data), readable_(readable), function_(stop_mask_function()) {}

    // Bit i of `bits` tells whether byte pos + i is a stop byte of a tag (in_tag) or of a
    // text. False when the two blocks that hold those bytes may not be read whole.
    bool window(std::size_t pos, bool in_tag, std::uint64_t& bits) {
        std::size_t block = (pos - first_) / 64;  // wraps to a huge value before first_
        if (block + 1 >= count_) {
            if (!classify_from(pos & ~std::size_t{63})) return false;
            block = (pos - first_) / 64;
        }
        const unsigned offset = static_cast<unsigned>(pos - first_) & 63;
        // Both windows are read and one is picked afterwards: the loads then need not wait
        // for the tag state, which the previous token has just worked out. Two shifts for each
        // high part, so that none is by 64.
        const std::uint64_t text = (text_[block] >> offset) | ((text_[block + 1] << 1) << (63 - offset));
        const std::uint64_t tag = (tag_[block] >> offset) | ((tag_[block + 1] << 1) << (63 - offset));
        bits = in_tag ? tag : text;
        return true;
    }

    // The first stop byte from `pos` on, of a token longer than 64 bytes, looking no
    // further than `most` bytes past `pos`; `none` if there is none there or it cannot be read.
    static constexpr std::size_t none = ~std::size_t{0};
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    std::size_t far_stop(std::size_t pos, bool in_tag, std::size_t most) {
        for (std::size_t scan = pos + 64; scan - pos <= most; scan += 64) {
            std::uint64_t bits;
            if (!window(scan, in_tag, bits)) return none;
            if (bits != 0) return scan + static_cast<std::size_t>(__builtin_ctzll(bits));
        }
        return none;
    }

private:
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    bool classify_from(std::size_t base) {
        if (base + 128 > readable_) return false;
        // A run that ends soon (a rule acts on the next token) classifies little; a long one
        // classifies more at a time.
        std::size_t count = (readable_ - base) / 64;
        if (count > batch_) count = batch_;
        if (batch_ < block_mask_batch) batch_ *= 2;
        function_(data_ + base, count, text_, tag_);
        first_ = base;
        count_ = count;
        return true;
    }

    const unsigned char* data_;
    std::size_t readable_;
    StopMaskFunction function_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::size_t batch_ = 2;
    std::uint64_t text_[block_mask_batch];
    std::uint64_t tag_[block_mask_batch];
};

