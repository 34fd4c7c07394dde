// SPDX-License-Identifier: MIT
// Batches of tokens, positions and the thread switch of the C interface.
#include <climits>
#include <cstring>

#include "api/lexer_handle.h"
#include "tokenizer/token_batch.h"
#include "tokenizer/xml_file.h"

static_assert(QUARVEL_TEXT == token_text && QUARVEL_TAG == token_tag && QUARVEL_COMMENT == token_comment,
              "one set of kinds");
static_assert(QUARVEL_TRUNCATED == token_truncated && QUARVEL_CONTINUED == token_continued &&
                  QUARVEL_LINE_FEED == token_line_feed,
              "one set of flags");

namespace {

// Takes tokens into the handle's own batch, for quarvel_next.
struct AheadTaker {
    static constexpr bool wants_positions = true;
    quarvel_lexer& handle;
    bool has_room() const { return handle.ahead_count < quarvel_lexer::ahead_most; }
    void take(const TokenSpan& token) { handle.ahead[handle.ahead_count++] = token; }
};

// Takes tokens into a caller's array, for quarvel_next_batch.
struct SpanTaker {
    static constexpr bool wants_positions = true;
    quarvel_span* spans;
    int most;
    int count = 0;
    bool has_room() const { return count < most; }
    void take(const TokenSpan& token) {
        quarvel_span& span = spans[count++];
        span.bytes = token.bytes;
        span.length = token.length;
        span.kind = token.kind;
        span.flags = token.flags;
        span.line = token.line;
        span.offset = token.offset;
        span.column = token.column;
    }
};

template <class Taker>
BatchEnd fill(quarvel_lexer& handle, Taker& taker) {
    return fill_token_batch(*handle.lexer, taker, handle.buffers, handle.may_read_on, handle.push);
}

}  // namespace

int end_of_tokens(quarvel_lexer& handle, BatchEnd end) {
    if (end == BatchEnd::held) return QUARVEL_MORE;
    const TokenState& state = *handle.lexer->token;
    handle.offset = state.offset;
    handle.column = state.column;
    if (end == BatchEnd::room_out) return QUARVEL_ERROR_INTERNAL;  // a batch of no token
    return XML_read_failed(&handle.lexer->source) ? QUARVEL_ERROR_READ : QUARVEL_END;
}

int read_ahead_batch(quarvel_lexer& handle) {
    handle.ahead_count = 0;
    handle.ahead_next = 0;
    AheadTaker taker{handle};
    const BatchEnd end = fill(handle, taker);
    return handle.ahead_count > 0 ? handle.ahead_count : end_of_tokens(handle, end);
}

int quarvel_position(const quarvel_lexer* lexer, quarvel_offset* offset, quarvel_offset* column) {
    return guarded([&] {
        if (lexer == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        if (offset != nullptr) *offset = lexer->offset;
        if (column != nullptr) *column = lexer->column;
        return QUARVEL_OK;
    });
}

int quarvel_next_batch(quarvel_lexer* lexer, quarvel_span* spans, size_t most) {
    return guarded([&] {
        if (lexer == nullptr || (spans == nullptr && most > 0)) return QUARVEL_ERROR_NULL_ARGUMENT;
        if (most == 0) return QUARVEL_ERROR_BAD_ARGUMENT;
        SpanTaker taker{spans, most > INT_MAX ? INT_MAX : static_cast<int>(most)};
        lexer->length = 0;  // quarvel_mend has no token of quarvel_next to mend now
        if (lexer->ahead_next < lexer->ahead_count) {
            // Those quarvel_next read ahead come first; their bytes are still where they were.
            while (taker.has_room() && lexer->ahead_next < lexer->ahead_count) {
                taker.take(lexer->ahead[lexer->ahead_next++]);
            }
        } else {
            const BatchEnd end = fill(*lexer, taker);
            if (taker.count == 0) return end_of_tokens(*lexer, end);
        }
        lexer->offset = spans[taker.count - 1].offset;
        lexer->column = spans[taker.count - 1].column;
        return taker.count;
    });
}

int quarvel_set_threads(quarvel_lexer* lexer, int allowed) {
    return guarded([&] {
        if (lexer == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        lexer->threads = allowed != 0;
        lexer->lexer->source.input.threads_allowed = allowed != 0;
        return QUARVEL_OK;
    });
}
