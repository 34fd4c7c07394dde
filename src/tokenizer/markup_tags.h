// SPDX-License-Identifier: MIT
// markup_tags.h - what the HTML and XML rules read alike: the attribute states of a tag, the
// end of a CDATA section, markup that the first '>' closes, and how each markup token opens.
#pragma once
#include "tokenizer/markup_state.h"

// The white space of both standards' tags, once a CR has become a line feed.
constexpr bool is_markup_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f'; }
constexpr bool is_ascii_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr unsigned char ascii_lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Sets `m` up for a markup token of kind `open` whose opening is `opening_bytes` long, the
// '<' included: those bytes are stored as they are, the states read what follows them.
void begin_markup(MarkupState& m, Markup open, int opening_bytes);

// Takes byte `c` of a start or end tag; true when it closes the tag. A '>' inside a quoted
// value closes nothing; the name is kept, lowercased, for the rules that look at it.
bool tag_byte(MarkupState& m, unsigned char c);

// Takes byte `c` of a CDATA section's body; true at the '>' of its "]]>".
bool cdata_byte(MarkupState& m, unsigned char c);

// Whether a quote of the token under way is open, for the cut at a blank.
bool markup_quote_open(const MarkupState& m);
