// SPDX-License-Identifier: MIT
// markup_reader.h - the token reader of the HTML and XML rules: the tokens that lexer_next_token
// hands out when the lexer's rules are not the listing rules.
#pragma once
#include "tokenizer/lexer.h"

// Reads the next token under the lexer's HTML or XML rules, with lexer_next_token's contract,
// but for one thing: a line end inside a tag stays a line feed in the token, so that a line
// feed is not only ever a token's last byte. The token's position is set by the caller.
int markup_next_token(Lexer& lexer, char* buffer, int capacity);
