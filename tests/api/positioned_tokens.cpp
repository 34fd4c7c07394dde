// SPDX-License-Identifier: MIT
#include "api/positioned_tokens.h"

#include <algorithm>
#include <cstring>

// Prints a token for a failed comparison. Numbers always come out in full, but bytes longer than
// 40 are cut to their count and the first 20, so a huge text token does not flood the test log.
std::ostream& operator<<(std::ostream& os, const PlacedTok& t) {
    os << "{kind " << t.kind << ", flags " << t.flags << ", line " << t.line << ", offset " << t.offset
       << ", column " << t.column << ", ";
    if (t.bytes.size() > 40) return os << t.bytes.size() << " bytes '" << t.bytes.substr(0, 20) << "...'}";
    return os << "'" << t.bytes << "'}";
}

namespace {

// A quarvel_token brings no offset or column, so these are asked of the lexer. That works only for
// the token handed out last, so take_by_next calls this before it reads on. The bytes are copied
// by length, which keeps zero bytes and lets the copy outlive the lexer.
PlacedTok placed(const quarvel_token& t, quarvel_lexer* lexer) {
    PlacedTok tok{t.kind, t.flags, t.line, -1, -1, std::string(t.bytes, t.length)};
    quarvel_position(lexer, &tok.offset, &tok.column);
    return tok;
}

// A span carries its own offset and column, so tokens in the middle of a batch can be placed too,
// where quarvel_position would tell only of the last one.
PlacedTok placed(const quarvel_span& s) {
    return {s.kind, s.flags, s.line, s.offset, s.column, std::string(s.bytes, s.length)};
}

// Must run before quarvel_close, as it still asks the lexer.
void note_end(quarvel_lexer* lexer, PlacedTokens& got) {
    quarvel_position(lexer, &got.end_offset, &got.end_column);
}

// Takes tokens until the lexer says anything but a token: that status is returned.
int take_by_next(quarvel_lexer* lexer, PlacedTokens& got) {
    quarvel_token t;
    int status;
    while ((status = quarvel_next(lexer, &t)) == QUARVEL_TOKEN) got.tokens.push_back(placed(t, lexer));
    return status;
}

// Collects batches of up to `most` tokens until a call gives zero or less, and returns that
// status. The span array is reused for each batch, so its tokens are copied out before the next
// call.
int take_by_batch(quarvel_lexer* lexer, std::size_t most, PlacedTokens& got) {
    std::vector<quarvel_span> spans(most);
    for (;;) {
        const int count = quarvel_next_batch(lexer, spans.data(), most);
        if (count <= 0) return count;  // the end, QUARVEL_MORE or an error
        // Checked before the loop below, which would otherwise index past the end of spans.
        if (static_cast<std::size_t>(count) > most) {
            got.failure = "a batch larger than asked for";
            return QUARVEL_ERROR_INTERNAL;
        }
        for (int i = 0; i < count; ++i) got.tokens.push_back(placed(spans[static_cast<std::size_t>(i)]));
        // The position of the last token handed out is the batch's last one.
        quarvel_offset offset = -1, column = -1;
        quarvel_position(lexer, &offset, &column);
        // count is at least 1 here, so back() has a token to give. A mismatch is noted, but the
        // reading goes on.
        if (offset != got.tokens.back().offset || column != got.tokens.back().column) {
            got.failure = "quarvel_position after a batch is not its last token's";
        }
    }
}

// Sets the rules and the offset base of a lexer just opened; false, with the failure noted
// and the lexer closed, when either fails.
bool set_up(quarvel_lexer* lexer, int rules, quarvel_offset base, PlacedTokens& got) {
    if (quarvel_set_rules(lexer, rules) == QUARVEL_OK && quarvel_set_offset_base(lexer, base) == QUARVEL_OK) return true;
    got.failure = "setting the rules or the offset base failed";
    quarvel_close(lexer);
    return false;
}

// A lexer over `input`, set up as set_up says; null, with the failure noted, when that fails.
quarvel_lexer* open_memory(const std::string& input, int rules, quarvel_offset base, PlacedTokens& got) {
    quarvel_lexer* lexer = nullptr;
    if (quarvel_open_memory(&lexer, input.data(), input.size()) != QUARVEL_OK) {
        got.failure = "open failed";
        return nullptr;
    }
    // On failure set_up has already closed the lexer, so callers return on null without closing
    // anything.
    return set_up(lexer, rules, base, got) ? lexer : nullptr;
}

}  // namespace

PlacedTokens tokens_by_next(const std::string& input, int rules, quarvel_offset base) {
    PlacedTokens got;
    quarvel_lexer* lexer = open_memory(input, rules, base, got);
    if (lexer == nullptr) return got;
    got.end = take_by_next(lexer, got);
    note_end(lexer, got);
    quarvel_close(lexer);
    return got;
}

PlacedTokens tokens_by_batch(const std::string& input, std::size_t most, int rules, quarvel_offset base) {
    PlacedTokens got;
    quarvel_lexer* lexer = open_memory(input, rules, base, got);
    if (lexer == nullptr) return got;
    got.end = take_by_batch(lexer, most, got);
    note_end(lexer, got);
    quarvel_close(lexer);
    return got;
}

namespace {

// Hands out the input at most `most` bytes a read.
struct ShortReads {
    const std::string& input;
    std::size_t most;
    std::size_t at = 0;
    static std::ptrdiff_t read(void* context, unsigned char* into, std::size_t room) {
        auto* r = static_cast<ShortReads*>(context);
        // With 10 bytes of input and a `most` of 4 the reads give 4, 4, 2 and then 0, which is the
        // end of input. `at` never passes the input's size, so the subtraction cannot wrap.
        const std::size_t n = std::min({room, r->most, r->input.size() - r->at});
        std::memcpy(into, r->input.data() + r->at, n);
        r->at += n;
        return static_cast<std::ptrdiff_t>(n);
    }
};

}  // namespace

PlacedTokens tokens_by_reads(const std::string& input, std::size_t most, int rules) {
    PlacedTokens got;
    // The lexer keeps a pointer to this object, so it has to live until quarvel_close below.
    ShortReads reads{input, most};
    quarvel_lexer* lexer = nullptr;
    if (quarvel_open_function(&lexer, ShortReads::read, &reads) != QUARVEL_OK) {
        got.failure = "open failed";
        return got;
    }
    if (!set_up(lexer, rules, 0, got)) return got;
    got.end = take_by_next(lexer, got);
    note_end(lexer, got);
    quarvel_close(lexer);
    return got;
}

// Feeds the input piece by piece and takes all tokens available after each piece, by batches or,
// when `batch` is 0, one by one. Only after quarvel_finish may the status be anything but
// QUARVEL_MORE. A failure ends the feeding and leaves `end` unset.
PlacedTokens tokens_by_push(const std::string& input, const std::vector<std::size_t>& sizes, std::size_t batch,
                            int rules, quarvel_offset base) {
    PlacedTokens got;
    quarvel_lexer* lexer = nullptr;
    if (quarvel_open_push(&lexer) != QUARVEL_OK) {
        got.failure = "open failed";
        return got;
    }
    if (!set_up(lexer, rules, base, got)) return got;
    auto take = [&] { return batch == 0 ? take_by_next(lexer, got) : take_by_batch(lexer, batch, got); };
    std::size_t at = 0, round = 0;
    while (at < input.size() && got.failure.empty()) {
        const std::size_t left = input.size() - at;
        // The sizes are used in turn and start over: {1, 3} cuts 6 bytes into 1, 3, 1 and 1. No
        // sizes means one piece. At least one size must be above zero, or the loop would not
        // advance.
        const std::size_t size = sizes.empty() ? left : std::min(sizes[round++ % sizes.size()], left);
        if (quarvel_feed(lexer, input.data() + at, size) != QUARVEL_OK) got.failure = "feed failed";
        at += size;
        const int status = take();
        if (status != QUARVEL_MORE) {
            got.failure = "before the finish a push lexer ends with MORE, not " + std::to_string(status);
            break;
        }
        // It holds no token back that it could tell: that one's predecessor began less than
        // the margin before the end of what was fed.
        quarvel_offset last_start = 0;
        quarvel_position(lexer, &last_start, nullptr);
        // `base` is added because the lexer's offsets count from it: with base 100, 50 bytes fed
        // and the last token at 120, the distance is 30.
        if (base + static_cast<quarvel_offset>(at) - last_start >= QUARVEL_PUSH_MARGIN) {
            got.failure = "MORE with " + std::to_string(at) + " bytes fed and the last token at " +
                          std::to_string(last_start);
        }
    }
    if (got.failure.empty() && quarvel_finish(lexer) != QUARVEL_OK) got.failure = "finish failed";
    if (got.failure.empty()) {
        got.end = take();
        note_end(lexer, got);
    }
    quarvel_close(lexer);
    return got;
}
