// SPDX-License-Identifier: MIT
// xml_fgets.h - the token reader as the program's own layer calls it.
#pragma once
#include "tokenizer/xml_file.h"

// Reads the next token of `file` into `buffer`, exactly as lexer_next_token (lexer.h) does for
// the lexer behind `file`, which keeps its state in the run-wide token state of token_state.h;
// debug_level decides the token trace, which goes to standard output. Without a source it
// gives what token_without_source gives.
int XML_fgets(char* buffer, int capacity, XML_FILE* file);
