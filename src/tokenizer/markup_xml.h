// SPDX-License-Identifier: MIT
// markup_xml.h - where the XML rules put the boundaries: tags with quoted values, comments,
// CDATA sections, processing instructions and the XML declaration, and a DOCTYPE with its
// internal subset. A '<' that begins none of them is text.
#pragma once
#include "tokenizer/markup_state.h"

// Bytes behind a '<' that xml_markup_at may need to see: "![CDATA[" and "!DOCTYPE".
inline constexpr int xml_look_ahead = 8;

// After a '<' of text: the markup it begins, none when it is text. `ahead` holds the `count`
// bytes behind it, fewer than xml_look_ahead only at the end of input. Begins the markup in
// `m` (begin_markup), the '<' counted in its opening.
Markup xml_markup_at(MarkupState& m, const unsigned char* ahead, int count);

// Takes byte `c` of the markup under way, behind its opening; true when it closes it.
bool xml_markup_byte(MarkupState& m, unsigned char c);
