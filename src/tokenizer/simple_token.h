// SPDX-License-Identifier: MIT
// simple_token.h - whether a token ends simply at its stop byte, so that no rule of the
// reader can act on it. Both the reader's simple path and the listing's bulk path ask here,
// so the two decide alike.
//
// A simple token is a fresh token (not the rest of a cut one) without zero bytes, short of
// every length mark (plain_most), that ends at a '>' closing a tag that is no comment and
// ends in no "--" (which may close a directive inside the tag), at the first '>' of a comment
// if that one closes it, at a line feed ending a text, or at a '<' ending a text.
#pragma once
#include <cstdint>
#include <cstring>

#include "tokenizer/byte_class.h"

// A comment closes at a '>' that follows "--", with white space between them allowed. Only
// the `n` bytes of the current token in front of the '>' count, and white space is skipped
// from its third byte on.
inline bool comment_closes_here(const char* token, std::int64_t n) {
    std::int64_t k = n - 1;
    while (k > 1 && is_ascii_space(static_cast<unsigned char>(token[k]))) --k;
    return k >= 1 && token[k] == '-' && token[k - 1] == '-';
}

enum class SimpleEnd {
    not_simple,       // the general reader must take the token
    tag_closed,       // the stop byte '>' is the tag's last byte
    comment_closed,   // the stop byte '>' closes the comment and is its last byte
    text_line_end,    // the stop byte, a line feed, is the text's last byte
    text_before_tag,  // the text ends before the stop byte '<', which starts the next token
    empty_text,       // a '<' right away: no text token, the tag starts here
};

// The stop byte of a text is the first '<', CR, LF or zero byte; that of a tag the first '>',
// CR, LF or zero byte. `token` holds the `body` bytes in front of the stop byte (a tag's own
// '<' among them), and the 4 bytes from `token` on may be read even when the body is shorter.
inline SimpleEnd simple_token_end(bool in_tag, const unsigned char* token, std::int64_t body,
                                  unsigned char stop) {
    // Worked out without branches where they cost more than the work: tags and texts
    // alternate unpredictably.
    if (in_tag) {
        std::uint32_t first;
        std::memcpy(&first, token, 4);
        std::uint32_t opener;
        std::memcpy(&opener, "<!--", 4);
        const bool comment = (body >= 4) & (first == opener);
        const std::int64_t last = body >= 2 ? body - 1 : 1;
        const bool dashes = (body >= 2) & (token[last] == '-') & (token[last - 1] == '-');
        if (comment) {
            return stop == '>' && comment_closes_here(reinterpret_cast<const char*>(token), body)
                       ? SimpleEnd::comment_closed
                       : SimpleEnd::not_simple;
        }
        return ((stop == '>') & !dashes) ? SimpleEnd::tag_closed : SimpleEnd::not_simple;
    }
    if (stop == '\n') return SimpleEnd::text_line_end;  // a CR or a zero byte is not simple
    if (stop != '<') return SimpleEnd::not_simple;
    return body == 0 ? SimpleEnd::empty_text : SimpleEnd::text_before_tag;
}
