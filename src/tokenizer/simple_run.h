// SPDX-License-Identifier: MIT
// simple_run.h - runs of simple tokens (simple_token.h), lexed straight out of the input's
// bytes at hand from their stop masks, with no call per token. Every caller that wants
// tokens fast comes here: the listing, whose taker writes records, and the batches of the C
// interface, whose taker fills an array.
//
// A taker has
//   bool has_room();            // whether it takes another token now
//   void take(const TokenSpan&);    // the next token; its bytes lie in the input's bytes at hand
// The run stops at the first token that the reader's rules must decide, at the end of the
// bytes at hand, or where the taker is full; the general reader then takes one token the
// ordinary way, and the run may start again behind it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tokenizer/block_masks.h"
#include "tokenizer/byte_scans.h"
#include "tokenizer/lexer.h"
#include "tokenizer/simple_token.h"
#include "tokenizer/token.h"
#include "tokenizer/token_rules.h"
#include "tokenizer/xml_file.h"

// Whether a run may start now: the lexer has the listing rules (simple tokens are theirs), no
// token trace is asked for, and the window holds none of the input's bytes (they are given
// back to the input when they can be).
inline bool simple_run_ready(Lexer& lexer) {
    return lexer.rules == rules_listing && (lexer.debug_level & lexer_token_trace) == 0 &&
           xml_file_give_back(&lexer.source);
}

// Where the line that holds data[at] begins, looking back no further than data[from]: the byte
// behind the last line feed in between, or `otherwise` when there is none. Simple tokens hold
// no CR, so a line feed is every line end among them.
inline std::int64_t line_start_behind(const unsigned char* data, std::size_t from, std::size_t at,
                                      std::int64_t base, std::int64_t otherwise) {
    const std::size_t through = bytes_through_last_line_feed(data + from, at - from);
    return through != 0 ? base + static_cast<std::int64_t>(from + through) : otherwise;
}

// Where a run stands between two of its tokens: what one token's lexing hands on to the next,
// and what the lexer's state is made of at the run's end.
struct SimpleRun {
    static constexpr unsigned none_yet = ~0u;
    const unsigned char* data;
    std::size_t end;       // the end of the bytes at hand
    std::size_t stop_end;  // no token whose stop byte lies here or further is taken
    std::size_t uncut_most;
    std::int64_t base;     // the input offset of data[0]
    std::size_t first;     // where the run began
    std::size_t pos;       // the next token's first byte
    std::uint8_t start;    // start bits of the next token
    std::int64_t next_line;
    std::int64_t line_start;  // kept up to date only for a taker of positions
    unsigned last_shape = none_yet;  // token_shape() of the last token taken
    std::size_t last_pos = 0;
    std::int64_t last_column = 1;
};

static_assert((2 * token_buffer_bytes) / 3 >= 64 && token_buffer_bytes - 4 >= 64,
              "a token's stop byte within 64 bytes is short of every length mark");

// A run that starts at the input's next byte, in the state the lexer is in.
inline SimpleRun begin_simple_run(Lexer& lexer) {
    const ByteInput& input = lexer.source.input;
    const TokenState& tok = *lexer.token;
    SimpleRun run;
    run.data = input.data;
    run.end = input.end;
    // A token is taken here only when 64 bytes behind its stop byte may be read, so that a
    // taker may copy it in whole blocks; the last bytes of a memory source go to the reader.
    // The end of the bytes at hand needs no test of its own: no stop found from there on lies
    // before stop_end.
    run.stop_end = input.readable >= input.end + 64 ? input.end : input.readable > 64 ? input.readable - 64 : 0;
    run.uncut_most = static_cast<std::size_t>(lexer_marks(lexer, token_buffer_bytes).uncut_most);
    run.base = static_cast<std::int64_t>(input.base);
    run.first = run.pos = input.next;
    run.start = static_cast<std::uint8_t>((tok.tag_open ? start_in_tag : 0) | (tok.truncated ? start_continued : 0) |
                                          (tok.truncated && tok.in_comment ? start_in_comment : 0));
    run.next_line = tok.next_line;
    run.line_start = tok.line_start;
    return run;
}

// Lexes the run's next simple token into `token`; false at the first token that the reader's
// rules must decide or that lies too close to the end of the bytes at hand. Without
// `positions` the token gets no offset or column (both 0), and the run keeps no line starts on
// the way: they are worked out at its end.
template <bool positions>
#if defined(__GNUC__)
__attribute__((always_inline)) inline
#endif
bool simple_run_step(SimpleRun& run, BlockMasks& blocks, TokenSpan& token) {
    const unsigned char* const data = run.data;
    const std::size_t stop_end = run.stop_end;
    const std::size_t uncut_most = run.uncut_most;
    std::size_t pos = run.pos;
    std::uint8_t start = run.start;
    for (;;) {
        std::uint64_t bits;
        if (!blocks.window(pos, (start & start_in_tag) != 0, bits)) return false;
        std::size_t stop;
        if (bits != 0) {
            // Less than 64 bytes on: short of every length mark of a token buffer.
            stop = pos + static_cast<std::size_t>(__builtin_ctzll(bits));
        } else {
            stop = blocks.far_stop(pos, (start & start_in_tag) != 0, uncut_most);
            if (stop - pos > uncut_most) return false;  // also when there is none
        }
        if (stop >= stop_end) return false;
        SimpleEnd how = simple_token_end(start, data + pos, static_cast<std::int64_t>(stop - pos), data[stop]);
        if (how == SimpleEnd::comment_gt_inside) {
            // A '>' inside a comment is one of its bytes: the comment goes on to its next stop.
            do {
                const std::size_t from = stop + 1;
                if (!blocks.window(from, true, bits)) return false;
                stop = bits != 0 ? from + static_cast<std::size_t>(__builtin_ctzll(bits))
                                 : blocks.far_stop(from, true, uncut_most);
                if (stop >= stop_end || stop - pos > uncut_most) return false;
                how = simple_token_end(start, data + pos, static_cast<std::int64_t>(stop - pos), data[stop]);
            } while (how == SimpleEnd::comment_gt_inside);
        }
        if (how == SimpleEnd::not_simple) return false;
        if (how == SimpleEnd::empty_text) {
            start |= start_in_tag;
            run.start = start;
            continue;
        }
        std::int64_t offset = 0;
        std::int64_t column = 0;
        if constexpr (positions) {
            offset = run.base + static_cast<std::int64_t>(pos);
            column = column_at(offset, run.line_start);
            run.last_column = column;
        }
        const unsigned shape = shape_of(how, start);
        token = TokenSpan{reinterpret_cast<const char*>(data + pos), stop - pos + takes_stop(how), kind_of(how),
                          flags_of(how, start), run.next_line, offset, column, shape};
        run.last_shape = shape;
        run.last_pos = pos;
        pos = stop + takes_stop(how);
        run.pos = pos;
        run.next_line += ends_line(how);
        if constexpr (positions) {
            if (ends_line(how) != 0) run.line_start = run.base + static_cast<std::int64_t>(pos);
        }
        // A text ends before a '<', and a tag right before another tag leaves no text between
        // them: either way a tag comes next. A cut comment goes on as a comment.
        // (The byte at pos may be read also at the end of the bytes at hand, which are followed
        // by readable ones; what it says there is put right at the run's end.)
        run.start = static_cast<std::uint8_t>(start_after(how) | (tag_may_follow(how) & (data[pos] == '<')));
        return true;
    }
}

// Leaves the lexer's state as the general reader would have left it behind the run's last
// token, and the input's next byte behind it. Returns whether the run took any token.
template <bool positions>
inline bool end_simple_run(SimpleRun& run, Lexer& lexer) {
    ByteInput& input = lexer.source.input;
    TokenState& tok = *lexer.token;
    const bool any = run.last_shape != SimpleRun::none_yet;
    // A '<' behind the bytes at hand is no byte of the input yet.
    if (run.pos >= run.end && any) run.start &= start_after_shape(run.last_shape);
    input.next = run.pos;
    xml_file_follow_input(&lexer.source);
    tok.next_line = run.next_line;
    if (any) {
        const bool line_end = (run.last_shape & token_line_feed) != 0;
        std::int64_t line_start = run.line_start;
        std::int64_t last_column = run.last_column;
        if constexpr (!positions) {
            line_start = line_start_behind(run.data, run.first, run.pos, run.base, tok.line_start);
            const std::int64_t own_line_start =
                line_end ? line_start_behind(run.data, run.first, run.last_pos, run.base, tok.line_start) : line_start;
            last_column = column_at(run.base + static_cast<std::int64_t>(run.last_pos), own_line_start);
        }
        settle_simple_token(tok, run.last_shape);
        tok.line = run.next_line - (line_end ? 1 : 0);
        tok.offset = run.base + static_cast<std::int64_t>(run.last_pos);
        tok.column = last_column;
        tok.line_start = line_start;
    }
    tok.tag_open = (run.start & start_in_tag) != 0;
    return any;
}

// Lexes simple tokens from the input's next byte on and hands each to `taker`; leaves the
// lexer's state as the general reader would have left it behind the last of them. Returns
// whether it handed out any. A taker whose `wants_positions` is false gets no offset or column.
template <class Taker>
#if defined(__GNUC__)
__attribute__((always_inline)) inline
#endif
bool lex_simple_run(Lexer& lexer, Taker& taker) {
    // Kept here, not in the lexer, while the tokens are taken: a store through a char pointer
    // may change anything, so the compiler would write and read them back each time.
    BlockMasks blocks(lexer.source.input.data, lexer.source.input.readable);
    SimpleRun run = begin_simple_run(lexer);
    TokenSpan token;
    while (taker.has_room() && simple_run_step<Taker::wants_positions>(run, blocks, token)) taker.take(token);
    return end_simple_run<Taker::wants_positions>(run, lexer);
}
