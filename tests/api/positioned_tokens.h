// SPDX-License-Identifier: MIT
// positioned_tokens.h - every token of an input with its position, taken through each way the
// C interface hands tokens out: quarvel_next with quarvel_position, quarvel_next_batch, and a
// push lexer fed in chunks. The tests of positions and of push lexers compare them.
#pragma once
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "quarvel/quarvel.h"
#include "support/under_tsan.h"

struct PlacedTok {
    int kind;
    unsigned flags;
    quarvel_line_number line;
    quarvel_offset offset;
    quarvel_offset column;
    std::string bytes;
    bool operator==(const PlacedTok& o) const {
        return kind == o.kind && flags == o.flags && line == o.line && offset == o.offset && column == o.column &&
               bytes == o.bytes;
    }
};
std::ostream& operator<<(std::ostream& os, const PlacedTok& t);

// What a way of reading gave: the tokens, the status that ended them, and the position that
// quarvel_position tells after the end.
struct PlacedTokens {
    std::vector<PlacedTok> tokens;
    int end = QUARVEL_END;
    quarvel_offset end_offset = -1;
    quarvel_offset end_column = -1;
    std::string failure;  // what went wrong on the way, if anything did
};

// Each way reads under `rules` (QUARVEL_RULES_*), the listing rules unless told, with
// offsets from `base` (quarvel_set_offset_base), 0 unless told.

// quarvel_next and quarvel_position over a lexer over memory.
PlacedTokens tokens_by_next(const std::string& input, int rules = QUARVEL_RULES_LISTING, quarvel_offset base = 0);
// quarvel_next_batch over memory, asking for `most` tokens at a time.
PlacedTokens tokens_by_batch(const std::string& input, std::size_t most, int rules = QUARVEL_RULES_LISTING,
                             quarvel_offset base = 0);
// quarvel_next over a read function that hands out at most `most` bytes a call.
PlacedTokens tokens_by_reads(const std::string& input, std::size_t most, int rules = QUARVEL_RULES_LISTING);
// A push lexer fed the chunks of `input` that `sizes` cuts (used round and round; a size of
// 0 feeds nothing), taking every token it can tell after each chunk, with quarvel_next, or
// with quarvel_next_batch of `batch` tokens when batch is above 0. Checks on the way that
// QUARVEL_MORE comes only before quarvel_finish.
PlacedTokens tokens_by_push(const std::string& input, const std::vector<std::size_t>& sizes, std::size_t batch = 0,
                            int rules = QUARVEL_RULES_LISTING, quarvel_offset base = 0);
