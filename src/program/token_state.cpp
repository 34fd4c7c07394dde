// SPDX-License-Identifier: MIT
#include "program/token_state.h"

// The token state lives in one static object, and the references below are bound to its fields for
// the whole run, so clearing the object shows through them.
TokenState xml_token_state;

int& xml_in_tag = xml_token_state.tag_open;
int& xml_is_tag = xml_token_state.is_tag;
int& xml_truncated = xml_token_state.truncated;
int& xml_continued = xml_token_state.continued;
int& xml_in_comment = xml_token_state.in_comment;
int& xml_at_eof = xml_token_state.at_eof;
std::int64_t& xml_line = xml_token_state.line;
std::int64_t& xml_next_line = xml_token_state.next_line;

void xml_clear_token_flags() { xml_token_state.clear_flags(); }
