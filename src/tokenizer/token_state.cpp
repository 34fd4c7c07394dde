// SPDX-License-Identifier: MIT
#include "tokenizer/token_state.h"

int xml_in_tag = 0;
int xml_is_tag = 0;
int xml_truncated = 0;
int xml_continued = 0;
int xml_in_comment = 0;
int xml_at_eof = 0;
int xml_plain_token = 0;
std::int64_t xml_line = 1;
std::int64_t xml_next_line = 1;

// Leaves xml_at_eof and both line counters alone; XML_attach sets the counters back to 1 itself,
// XML_release keeps their values.
void xml_clear_token_flags() {
    xml_in_tag = 0;
    xml_is_tag = 0;
    xml_truncated = 0;
    xml_continued = 0;
    xml_in_comment = 0;
    xml_plain_token = 0;
}
