// SPDX-License-Identifier: MIT
// markup_rules.h - the sets of rules a lexer can cut its input by, with the values of the C
// interface's.
#pragma once

inline constexpr int rules_listing = 0;  // a tag ends at the first '>': the program's rules
inline constexpr int rules_html = 1;     // where an HTML tokenizer puts the boundaries
inline constexpr int rules_xml = 2;      // where XML 1.0 puts them

inline constexpr bool known_rules(int rules) { return rules >= rules_listing && rules <= rules_xml; }
