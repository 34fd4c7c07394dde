// SPDX-License-Identifier: MIT
// simple_token.h - whether a token ends simply at its stop byte, so that no rule of the
// reader that counts bytes can act on it, and what such an ending makes of the token and of
// the reader's state, as the run routine (simple_run.h) asks it. The rules themselves are
// those of token_rules.h, which the general reader decides by too.
//
// A simple token holds no zero byte and no CR, is short of every length mark (uncut_most),
// and ends at a '>' closing a tag that is no comment and ends in no "--" (which may close a
// directive inside the tag), at a '>' that closes a comment, at the line feed that cuts a
// comment line, at a line feed ending a text, or at a '<' ending a text. It may be the rest
// of a token cut before: then it is flagged continued, and a tag's rest keeps the comment
// state it had.
#pragma once
#include <cstdint>
#include <cstring>

#include "tokenizer/lexer.h"
#include "tokenizer/token.h"
#include "tokenizer/token_rules.h"

// What the reader is in at a token's start, as far as a simple ending depends on it, as bits
// of one byte (the run routine carries it from token to token in one register).
inline constexpr std::uint8_t start_in_tag = 1;      // the token ends at '>', not '<'
inline constexpr std::uint8_t start_continued = 2;   // the rest of a token cut before (token_continued)
inline constexpr std::uint8_t start_in_comment = 4;  // of a continued tag: the tag is a comment
static_assert(start_continued == token_continued, "a start's continued bit is the token's flag");

// How a simple token ends. Each value is a set of bits that tell what the ending makes of the
// token and of the reader's state behind it, so that the run routine works them out with a
// mask or a shift instead of a look-up on its path from one token to the next:
//   bits 0..4  the token's kind * 8 + flags, but for token_continued (the start's): a record
//              frame's index (bit 2, the line feed, also says that an input line ends);
//   bits 5..7  the start bits of the token behind it, but for a tag that a '<' right behind
//              it starts;
//   bit 8      the stop byte is the token's last byte; bit 9, a '<' right behind it starts a
//              tag at once; bit 10, no token ends here.
namespace simple_end_bits {
inline constexpr unsigned shape_mask = 0x1f;
inline constexpr unsigned start_shift = 5;
inline constexpr unsigned takes_stop = 1u << 8;
inline constexpr unsigned tag_may_follow = 1u << 9;
inline constexpr unsigned no_token = 1u << 10;
constexpr unsigned shape(unsigned kind, unsigned flags) { return kind << 3 | flags; }
constexpr unsigned start(unsigned bits) { return bits << start_shift; }
}  // namespace simple_end_bits

enum class SimpleEnd : std::uint16_t {
    // the general reader must take the token
    not_simple = simple_end_bits::no_token,
    // the stop byte '>' is the tag's last byte
    tag_closed = simple_end_bits::shape(token_tag, 0) | simple_end_bits::takes_stop | simple_end_bits::tag_may_follow,
    // the stop byte '>' closes the comment and is its last byte
    comment_closed =
        simple_end_bits::shape(token_comment, 0) | simple_end_bits::takes_stop | simple_end_bits::tag_may_follow,
    // the stop byte, a line feed, cuts the comment: it goes on, continued, in the next token
    comment_line_end = simple_end_bits::shape(token_comment, token_truncated | token_line_feed) |
                       simple_end_bits::start(start_in_tag | start_continued | start_in_comment) |
                       simple_end_bits::takes_stop,
    // the stop byte, a line feed, is the text's last byte
    text_line_end =
        simple_end_bits::shape(token_text, token_line_feed) | simple_end_bits::takes_stop | simple_end_bits::tag_may_follow,
    // the text ends before the stop byte '<', which starts the next token
    text_before_tag = simple_end_bits::shape(token_text, 0) | simple_end_bits::start(start_in_tag),
    // a '<' right away: no text token, the tag starts here
    empty_text = simple_end_bits::no_token | simple_end_bits::start(start_in_tag),
    // a '>' that does not close the comment: an ordinary byte of it
    comment_gt_inside = simple_end_bits::no_token | simple_end_bits::shape(token_comment, 0),
};

// The stop byte of a text is the first '<', CR, LF or zero byte; that of a tag the first '>',
// CR, LF or zero byte. `token` holds the `body` bytes in front of the stop byte (a fresh tag's
// own '<' among them), and the 4 bytes from `token` on may be read even when the body is
// shorter. `start` holds start bits; start_in_comment only with start_continued.
inline SimpleEnd simple_token_end(std::uint8_t start, const unsigned char* token, std::int64_t body,
                                  unsigned char stop) {
    // Worked out without branches where they cost more than the work: tags and texts
    // alternate unpredictably.
    if (start & start_in_tag) {
        const bool fresh = (start & start_continued) == 0;
        const bool comment = ((start & start_in_comment) != 0) | (fresh & (body >= 4) & starts_comment(token));
        const bool dashes = ends_in_two_dashes(reinterpret_cast<const char*>(token), body);
        if (comment) {
            if (stop == '\n') return SimpleEnd::comment_line_end;
            if (stop != '>') return SimpleEnd::not_simple;
            return comment_closes_here(reinterpret_cast<const char*>(token), body) ? SimpleEnd::comment_closed
                                                                                   : SimpleEnd::comment_gt_inside;
        }
        return ((stop == '>') & !dashes) ? SimpleEnd::tag_closed : SimpleEnd::not_simple;
    }
    if (stop == '\n') return SimpleEnd::text_line_end;  // a CR or a zero byte is not simple
    if (stop != '<') return SimpleEnd::not_simple;
    if (body > 0) return SimpleEnd::text_before_tag;
    // A fresh empty text is skipped; the empty rest of a cut text is a token of its own, left
    // to the general reader.
    return empty_text_is_skipped((start & start_continued) != 0) ? SimpleEnd::empty_text : SimpleEnd::not_simple;
}

// What a simple ending makes of the token and of the reader's state behind it.
inline constexpr unsigned end_bits(SimpleEnd how) { return static_cast<unsigned>(how); }
// The record frame's index (record_frame.h): the kind * 8 + flags of the token.
inline constexpr unsigned shape_of(SimpleEnd how, std::uint8_t start) {
    return (end_bits(how) & simple_end_bits::shape_mask) | (start & start_continued);
}
inline constexpr int kind_of(SimpleEnd how) { return static_cast<int>((end_bits(how) >> 3) & 3u); }
inline constexpr unsigned flags_of(SimpleEnd how, std::uint8_t start) { return shape_of(how, start) & 7u; }
inline constexpr unsigned takes_stop(SimpleEnd how) { return (end_bits(how) >> 8) & 1u; }
inline constexpr unsigned ends_line(SimpleEnd how) { return (end_bits(how) >> 2) & 1u; }
// The start bits of the token behind it, but for a tag that a '<' right behind it starts.
inline constexpr std::uint8_t start_after(SimpleEnd how) {
    return static_cast<std::uint8_t>((end_bits(how) >> simple_end_bits::start_shift) & 7u);
}
// The same from the token_shape() of a simple token alone: only a cut comment line and a text
// before a '<' leave start bits behind them.
inline constexpr std::uint8_t start_after_shape(unsigned shape) {
    const unsigned kind = shape >> 3;
    if (kind == token_comment && (shape & token_truncated) != 0) return start_after(SimpleEnd::comment_line_end);
    return kind == token_text && (shape & token_line_feed) == 0 ? start_after(SimpleEnd::text_before_tag) : 0;
}
inline constexpr unsigned tag_may_follow(SimpleEnd how) { return (end_bits(how) >> 9) & 1u; }

static_assert(flags_of(SimpleEnd::comment_line_end, 0) == (token_truncated | token_line_feed) &&
                  flags_of(SimpleEnd::text_line_end, start_continued) == (token_line_feed | token_continued) &&
                  start_after(SimpleEnd::comment_line_end) == (start_in_tag | start_continued | start_in_comment) &&
                  start_after(SimpleEnd::text_before_tag) == start_in_tag && start_after(SimpleEnd::tag_closed) == 0 &&
                  kind_of(SimpleEnd::comment_closed) == token_comment && kind_of(SimpleEnd::tag_closed) == token_tag &&
                  ends_line(SimpleEnd::text_line_end) == 1 && ends_line(SimpleEnd::tag_closed) == 0 &&
                  start_after_shape(shape_of(SimpleEnd::comment_line_end, start_continued)) ==
                      start_after(SimpleEnd::comment_line_end) &&
                  start_after_shape(shape_of(SimpleEnd::text_before_tag, start_continued)) == start_in_tag &&
                  start_after_shape(shape_of(SimpleEnd::text_line_end, 0)) == 0 &&
                  start_after_shape(shape_of(SimpleEnd::comment_closed, 0)) == 0,
              "the bits of an ending say what it makes of the token");

// The reader's state behind a simple token of token_shape() `shape`, as the general reader
// would leave it, but for the tag state, the line counters and the position, which are the
// caller's.
inline void settle_simple_token(TokenState& tok, unsigned shape) {
    const int kind = static_cast<int>(shape >> 3);
    tok.is_tag = kind == token_tag;
    tok.in_comment = kind == token_comment;
    tok.truncated = (shape & token_truncated) != 0;
    tok.continued = (shape & token_continued) != 0;
    tok.at_eof = 0;
}
