// SPDX-License-Identifier: MIT
// Batches of tokens, positions and the thread switch of the C interface.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "api/lexer_handle.h"
#include "api/push_input.h"
#include "tokenizer/token_batch.h"
#include "tokenizer/xml_file.h"

// Moves tokens from the lexer into arrays, either the handle's own read-ahead array or one the
// caller passes. Both ways share one template, which runs the tokenizer's batch reader with a
// taker that stores each span. Tokens already read ahead go out before new ones are read. The
// current position is that of `last` while it is set, and otherwise the handle's offset and
// column, so `last` is dropped only after its position is saved.
static_assert(QUARVEL_TEXT == token_text && QUARVEL_TAG == token_tag && QUARVEL_COMMENT == token_comment,
              "one set of kinds");
// The takers copy kind and flags across as plain numbers, which holds only while both sets agree.
static_assert(QUARVEL_TRUNCATED == token_truncated && QUARVEL_CONTINUED == token_continued &&
                  QUARVEL_LINE_FEED == token_line_feed,
              "one set of flags");

namespace {

// Takes tokens into the handle's own batch, for quarvel_next. Its own copy of where the next
// one goes, which the stores of the tokens cannot change, stays in a register.
struct PendingTaker {
    static constexpr bool wants_positions = true;
    TokenSpan* at;
    TokenSpan* limit;
    bool has_room() const { return at < limit; }
    void take(const TokenSpan& token) {
        *at++ = token;
    }
    void take_buffered(const TokenSpan& token) { take(token); }
    void last_taken(TokenSpan& token) const { token = at[-1]; }
};

// Fills a quarvel_span with a token.
inline void put_span(quarvel_span& span, const TokenSpan& token) {
    span.bytes = token.bytes;
    span.length = token.length;
    span.kind = token.kind;
    span.flags = token.flags;
    span.line = token.line;
    span.offset = token.offset;
    span.column = token.column;
}

struct SpanTaker;

// SpanTaker's part of a markup batch (fill_markup_batch): where the next span goes and where
// the room ends, and no count beside them, so that the run keeps fewer values at hand.
struct SpanRunTaker {
    quarvel_span* at;
    quarvel_span* limit;
    explicit SpanRunTaker(SpanTaker& taker);
    void give_back(SpanTaker& taker) const;
    bool has_room() const { return at < limit; }
    void take(const TokenSpan& token) { put_span(*at++, token); }
    void take_buffered(const TokenSpan& token) { take(token); }
    void last_taken(TokenSpan& token) const {
        const quarvel_span& span = at[-1];
        token.kind = span.kind;
        token.line = span.line;
        token.offset = span.offset;
        token.column = span.column;
    }
};

// Takes tokens into a caller's array, for quarvel_next_batch.
struct SpanTaker {
    static constexpr bool wants_positions = true;
    using RunTaker = SpanRunTaker;
    quarvel_span* spans;
    int most;
    int count = 0;
    bool has_room() const { return count < most; }
    void take(const TokenSpan& token) { put_span(spans[count++], token); }
    void take_buffered(const TokenSpan& token) { take(token); }
};

inline SpanRunTaker::SpanRunTaker(SpanTaker& taker) : at(taker.spans + taker.count), limit(taker.spans + taker.most) {}
inline void SpanRunTaker::give_back(SpanTaker& taker) const { taker.count = static_cast<int>(at - taker.spans); }

struct AttributeSpanTaker;

// AttributeSpanTaker's part of a markup batch, as SpanRunTaker is SpanTaker's: where the next
// span and the next record go and where their room ends. Counts and a base for each, read
// back for every token, cost the recording run about 15 instructions a token.
struct AttributeRunTaker {
    quarvel_span* at;
    quarvel_span* limit;
    TagAttributes* record;
    TagAttributes* records_limit;
    explicit AttributeRunTaker(AttributeSpanTaker& taker);
    void give_back(AttributeSpanTaker& taker) const;
    bool has_room() const { return at < limit && record < records_limit; }
    void take(const TokenSpan& token) { put_span(*at++, token); }
    void take_buffered(const TokenSpan& token) { take(token); }
    TagAttributes* attribute_slot() { return record; }
    void take_with_attributes(const TokenSpan& token) {
        record->offset = token.offset;
        record->bytes = token.bytes;
        record->length = token.length;
        ++record;
        take(token);
    }
};

// Takes tokens into a caller's array, as SpanTaker does, and keeps where the attributes of each
// whole tag lie, for quarvel_next_batch_attributes. A batch ends when the records are used up.
// Only markup runs record tags, and they fill its AttributeRunTaker.
struct AttributeSpanTaker : SpanTaker {
    using RunTaker = AttributeRunTaker;
    TagAttributes* records;
    int used = 0;
    bool has_room() const { return count < most && used < quarvel_lexer::records_most; }
};

inline AttributeRunTaker::AttributeRunTaker(AttributeSpanTaker& taker)
    : at(taker.spans + taker.count),
      limit(taker.spans + taker.most),
      record(taker.records + taker.used),
      records_limit(taker.records + quarvel_lexer::records_most) {}
inline void AttributeRunTaker::give_back(AttributeSpanTaker& taker) const {
    taker.count = static_cast<int>(at - taker.spans);
    taker.used = static_cast<int>(record - taker.records);
}

template <class Taker>
BatchEnd fill(quarvel_lexer& handle, Taker& taker) {
    // Comes before each batch is read; handle.push then goes along as the context that may_read_on
    // is called with.
    push_hand_over(handle);
    return fill_token_batch(*handle.lexer, taker, handle.buffers, handle.may_read_on, handle.push);
}

}  // namespace

int end_of_tokens(quarvel_lexer& handle, BatchEnd end) {
    // Held is not the end of the input, so the position stays as it was.
    if (end == BatchEnd::held) return QUARVEL_MORE;
    const TokenState& state = *handle.lexer->token;
    handle.offset = state.offset;
    handle.column = state.column;
    if (end == BatchEnd::room_out) return QUARVEL_ERROR_INTERNAL;  // a batch of no token
    return XML_read_failed(&handle.lexer->source) ? QUARVEL_ERROR_READ : QUARVEL_END;
}

// `last` points into `ahead`, which the next batch overwrites, so its position is copied out
// before the pointer is cleared.
void forget_last(quarvel_lexer& handle) {
    if (handle.last == nullptr) return;
    handle.offset = handle.last->offset;
    handle.column = handle.last->column;
    handle.last = nullptr;
}

std::size_t take_pending(quarvel_lexer& handle, TokenSpan* spans, std::size_t most) {
    forget_last(handle);
    std::size_t count = 0;
    while (count < most && handle.pending_next < handle.pending_end) {
        spans[count++] = *handle.pending_next++;
    }
    return count;
}

bool take_all_pending(quarvel_lexer& handle, std::unique_ptr<TokenSpan[]>& spans, std::size_t& count) {
    count = 0;
    if (handle.pending_next < handle.pending_end) {
        spans.reset(new (std::nothrow) TokenSpan[quarvel_lexer::pending_most]);
        if (spans == nullptr) return false;
        count = take_pending(handle, spans.get(), quarvel_lexer::pending_most);
    }
    handle.pending_end = handle.pending_next = handle.pending;
    return true;
}

int read_pending_batch(quarvel_lexer& handle) {
    forget_last(handle);
    handle.pending_end = handle.pending_next = handle.pending;
    PendingTaker taker{handle.pending, handle.pending + handle.pending_room};
    const BatchEnd end = fill(handle, taker);
    handle.pending_end = taker.at;
    const auto count = static_cast<int>(handle.pending_end - handle.pending);
    if (count > 0 || end != BatchEnd::held) handle.settings_fixed = true;
    return count > 0 ? count : end_of_tokens(handle, end);
}

int quarvel_position(const quarvel_lexer* lexer, quarvel_offset* offset, quarvel_offset* column) {
    return guarded([&] {
        if (lexer == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        const bool last = lexer->last != nullptr;
        if (offset != nullptr) *offset = last ? lexer->last->offset : lexer->offset;
        if (column != nullptr) *column = last ? lexer->last->column : lexer->column;
        return QUARVEL_OK;
    });
}

namespace {

// The body of quarvel_next_batch, for a taker of its own.
template <class Taker>
int next_batch(quarvel_lexer& lexer, quarvel_span* spans, Taker& taker) {
    if (lexer.pending_next < lexer.pending_end) {
        // Those quarvel_next has taken come first; their bytes are still where they were.
        // A few at a time: a batch runs on a small stack.
        TokenSpan pending[16];
        std::size_t count;
        while (taker.has_room() &&
               (count = take_pending(lexer, pending, std::min<std::size_t>(16, taker.most - taker.count))) > 0) {
            for (std::size_t i = 0; i < count; ++i) taker.take(pending[i]);
        }
    } else {
        forget_last(lexer);
        const BatchEnd end = fill(lexer, taker);
        if (taker.count > 0 || end != BatchEnd::held) lexer.settings_fixed = true;
        if (taker.count == 0) return end_of_tokens(lexer, end);
    }
    lexer.offset = spans[taker.count - 1].offset;
    lexer.column = spans[taker.count - 1].column;
    return taker.count;
}

}  // namespace

int quarvel_next_batch(quarvel_lexer* lexer, quarvel_span* spans, size_t most) {
    return guarded([&] {
        if (lexer == nullptr || (spans == nullptr && most > 0)) return QUARVEL_ERROR_NULL_ARGUMENT;
        if (most == 0) return QUARVEL_ERROR_BAD_ARGUMENT;
        put_back_zeroed_byte(*lexer);
        SpanTaker taker{spans, most > INT_MAX ? INT_MAX : static_cast<int>(most)};
        // next_batch's body, written out: called, it costs the loop of the listing rules
        // a few instructions a token.
        if (lexer->pending_next < lexer->pending_end) {
            TokenSpan pending[16];
            std::size_t count;
            while (taker.has_room() &&
                   (count = take_pending(*lexer, pending, std::min<std::size_t>(16, taker.most - taker.count))) > 0) {
                for (std::size_t i = 0; i < count; ++i) taker.take(pending[i]);
            }
        } else {
            forget_last(*lexer);
            const BatchEnd end = fill(*lexer, taker);
            if (taker.count > 0 || end != BatchEnd::held) lexer->settings_fixed = true;
            if (taker.count == 0) return end_of_tokens(*lexer, end);
        }
        lexer->offset = spans[taker.count - 1].offset;
        lexer->column = spans[taker.count - 1].column;
        return taker.count;
    });
}

int quarvel_next_batch_attributes(quarvel_lexer* lexer, quarvel_span* spans, size_t most) {
    return guarded([&] {
        if (lexer == nullptr || (spans == nullptr && most > 0)) return QUARVEL_ERROR_NULL_ARGUMENT;
        if (most == 0) return QUARVEL_ERROR_BAD_ARGUMENT;
        if (lexer->records == nullptr) {
            lexer->records.reset(new (std::nothrow) TagAttributes[quarvel_lexer::records_most]);
            if (lexer->records == nullptr) return QUARVEL_ERROR_NO_MEMORY;
        }
        put_back_zeroed_byte(*lexer);
        lexer->records_used = lexer->records_next = 0;
        AttributeSpanTaker taker{{spans, most > INT_MAX ? INT_MAX : static_cast<int>(most)}, lexer->records.get()};
        const int status = next_batch(*lexer, spans, taker);
        lexer->records_used = taker.used;
        return status;
    });
}

const TagAttributes* recorded_attributes(quarvel_lexer& handle, const quarvel_span& span) {
    const TagAttributes* const records = handle.records.get();
    const int used = handle.records_used;
    int i = handle.records_next;
    // The tags come in the order they were handed out, most often each in turn; one fed
    // again, or before the last one found, is looked for from the first.
    if (i > 0 && records[i - 1].offset >= span.offset) i = 0;
    while (i < used && records[i].offset < span.offset) ++i;
    handle.records_next = i;
    if (i == used) return nullptr;
    const TagAttributes& tag = records[i];
    if (tag.offset != span.offset || tag.bytes != span.bytes || tag.length != span.length) return nullptr;
    handle.records_next = i + 1;
    return &tag;
}

int quarvel_set_threads(quarvel_lexer* lexer, int allowed) {
    return guarded([&] {
        if (lexer == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        // Any nonzero value allows threads; here only the input's switch is set.
        lexer->lexer->source.input.threads_allowed = allowed != 0;
        return QUARVEL_OK;
    });
}

int quarvel_set_rules(quarvel_lexer* lexer, int rules) {
    return guarded([&] {
        if (lexer == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        // The rules cut every token, so they are chosen before the first one.
        if (!known_rules(rules) || lexer->settings_fixed) return QUARVEL_ERROR_BAD_ARGUMENT;
        lexer->lexer->rules = rules;
        return QUARVEL_OK;
    });
}

int quarvel_set_offset_base(quarvel_lexer* lexer, quarvel_offset base) {
    return guarded([&] {
        if (lexer == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        if (base < 0 || lexer->settings_fixed) return QUARVEL_ERROR_BAD_ARGUMENT;
        // No token is handed out yet: every count of input bytes (a push lexer's fed bytes that
        // its reader took in already too) stands at the base set before, 0 unless this is
        // called again, and all of them move by the same amount.
        const std::int64_t shift = base - lexer->offset;
        XML_FILE& source = lexer->lexer->source;
        source.input.base += static_cast<std::uint64_t>(shift);
        source.window_base += shift;
        TokenState& state = *lexer->lexer->token;
        state.offset += shift;
        state.line_start += shift;
        lexer->offset = base;
        push_shift_offsets(*lexer, shift);
        return QUARVEL_OK;
    });
}
