// SPDX-License-Identifier: MIT
// token_batch.h - tokens handed out in batches: runs of simple tokens from the stop masks
// (simple_run.h) or, under the HTML and XML rules, markup runs (markup_run.h), and every
// other token from the general reader or the markup reader, each into a buffer of its own. A
// batch's tokens stay valid until the lexer next reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "tokenizer/lexer.h"
#include "tokenizer/markup_run.h"
#include "tokenizer/simple_run.h"
#include "tokenizer/token.h"
#include "tokenizer/xml_file.h"

// Buffers for the tokens of one batch that the general reader takes (the rest lie in the
// input's bytes at hand). A batch ends when they are used up.
struct TokenBuffers {
    static constexpr int count = 8;
    // Each a whole token buffer: the reader may use all of its capacity and copies in blocks.
    // Then room for a copy in whole 64-byte blocks to read past the last one.
    char bytes[count * token_buffer_bytes + 64];
    int used = 0;
    char* buffer(int i) { return bytes + i * token_buffer_bytes; }
};

// The most input bytes one token of the general reader may take, with the window's read
// ahead: two for each of its bytes (a CR LF inside a tag is one blank), and some.
inline constexpr std::size_t token_input_most = 2 * token_buffer_bytes + 2 * xml_window_bytes + 64;

// What fill_token_batch met besides tokens.
enum class BatchEnd { room_out, end_of_input, held };

// fill_token_batch's loop, with the runs of the markup rules (markup) or of the listing rules.
template <bool markup, class Taker>
#if defined(__GNUC__)
__attribute__((always_inline)) inline
#endif
BatchEnd fill_token_batch_by(Lexer& lexer, Taker& taker, TokenBuffers& buffers,
                             bool (*may_read_on)(void* context, std::int64_t offset), void* context) {
    buffers.used = 0;
    bool holds_input_bytes = false;  // some tokens handed out lie in the input's bytes at hand
    ByteInput& input = lexer.source.input;
    for (;;) {
        if (!taker.has_room()) return BatchEnd::room_out;
        bool ran;
        if constexpr (markup) {
            ran = markup_run_ready(lexer) && lex_markup_run(lexer, taker);
        } else {
            ran = simple_run_ready(lexer) && lex_simple_run(lexer, taker);
        }
        if (ran) {
            holds_input_bytes = true;
            if (!taker.has_room()) return BatchEnd::room_out;
        }
        if (buffers.used == TokenBuffers::count) return BatchEnd::room_out;
        if (holds_input_bytes && !input.at_end && input.end - input.next < token_input_most) return BatchEnd::room_out;
        if (may_read_on != nullptr && !may_read_on(context, xml_file_offset(&lexer.source))) return BatchEnd::held;
        char* bytes = buffers.buffer(buffers.used);
        const int length = lexer_next_token(&lexer, bytes, token_buffer_bytes);
        const TokenState& state = *lexer.token;
        if (state.at_eof) return BatchEnd::end_of_input;
        ++buffers.used;
        taker.take_buffered(token_of_state(state, bytes, length));
    }
}

// Whether a taker names a taker of its own for markup batches (RunTaker, not void), made
// from it and giving back to it what it took.
template <class Taker, class = void>
struct run_taker_of {
    static constexpr bool value = false;
};
template <class Taker>
struct run_taker_of<Taker, typename std::enable_if<!std::is_void<typename Taker::RunTaker>::value>::type> {
    static constexpr bool value = true;
};

// The markup rules' loop, in a function of its own, so that the listing rules' loop is
// compiled as it was. It fills a taker that no other code can reach, so that where the next
// token goes stays in registers: the caller's taker lies in memory that the stores of the
// tokens might change, and would be read and written again for each of them. That is the
// taker's RunTaker where it names one, else a copy of it.
template <class Taker>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
BatchEnd fill_markup_batch(Lexer& lexer, Taker& taker, TokenBuffers& buffers,
                           bool (*may_read_on)(void* context, std::int64_t offset), void* context) {
    if constexpr (run_taker_of<Taker>::value) {
        typename Taker::RunTaker own(taker);
        const BatchEnd end = fill_token_batch_by<true>(lexer, own, buffers, may_read_on, context);
        own.give_back(taker);
        return end;
    } else if constexpr (std::is_trivially_copyable<Taker>::value && std::is_copy_assignable<Taker>::value) {
        Taker own = taker;
        const BatchEnd end = fill_token_batch_by<true>(lexer, own, buffers, may_read_on, context);
        taker = own;
        return end;
    } else {
        return fill_token_batch_by<true>(lexer, taker, buffers, may_read_on, context);
    }
}

// Hands `taker` tokens of `lexer` (those of the general reader through take_buffered: their
// bytes lie in `buffers`, with a zero byte behind them) until it is full (room_out), the
// input ends (end_of_input; the lexer's state then holds the end), the token buffers are used
// up, or `may_read_on` says no before a token of the general reader (held).
// `may_read_on(context, offset)` is asked with the input offset where that token would begin;
// null means always yes.
// A refill of the input would move the bytes under the tokens taken from it, so a token of
// the general reader is read only when it cannot reach past the bytes at hand, or before any
// such token.
template <class Taker>
BatchEnd fill_token_batch(Lexer& lexer, Taker& taker, TokenBuffers& buffers,
                          bool (*may_read_on)(void* context, std::int64_t offset) = nullptr,
                          void* context = nullptr) {
    if (lexer.rules != rules_listing) return fill_markup_batch(lexer, taker, buffers, may_read_on, context);
    return fill_token_batch_by<false>(lexer, taker, buffers, may_read_on, context);
}
