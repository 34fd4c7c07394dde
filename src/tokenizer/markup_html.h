// SPDX-License-Identifier: MIT
// markup_html.h - where the HTML rules put the boundaries: what a '<' of text begins in each
// content model, how comments, bogus comments and DOCTYPEs end, and how a start tag's name
// switches the content model of the text behind it.
#pragma once
#include "tokenizer/markup_state.h"

// Bytes behind a '<' that html_markup_at may need to see: "/noframes" and the byte behind it.
inline constexpr int html_look_ahead = 10;

// Whether a '<' of the text at hand may begin markup, as the content model says (in script
// data, as its escapes say). When not, the '<' is text.
bool html_lt_may_begin_markup(const MarkupState& m);

// After a '<' that may begin markup: the markup it begins, none when it is text. `ahead`
// holds the `count` bytes behind it (a CR as a line feed), fewer than html_look_ahead only at
// the end of input. Begins the markup in `m` (begin_markup), the '<' counted in its opening;
// an end tag of raw text ends the raw text.
Markup html_markup_at(MarkupState& m, const unsigned char* ahead, int count);

// Takes byte `c` of text: script data follows its escapes.
void html_text_byte(MarkupState& m, unsigned char c);

// Takes byte `c` of the markup under way, behind its opening; true when it closes it.
bool html_markup_byte(MarkupState& m, unsigned char c);

// After the markup under way has closed: a start tag switches the content model by its name
// and enters foreign content at svg and math; their end tags leave it.
void html_markup_closed(MarkupState& m);
