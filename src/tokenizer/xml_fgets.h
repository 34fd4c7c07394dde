// SPDX-License-Identifier: MIT
// xml_fgets.h - the token reader as the program's own layer calls it.
#pragma once
#include "tokenizer/xml_file.h"

struct Lexer;

// Reads the next token of `file` into `buffer`, exactly as lexer_next_token (lexer.h) does for
// the lexer behind `file`, and keeps the run-wide token state of token_state.h: the state is
// handed to the lexer before the call and taken back after it, and debug_level decides the
// token trace, which goes to standard output.
int XML_fgets(char* buffer, int capacity, XML_FILE* file);

// For a caller that drives the lexer behind a source itself: hands the run-wide token state and
// debug_level to the lexer before, and takes the token state back after.
void xml_load_token_state(Lexer& lexer);
void xml_store_token_state(const Lexer& lexer);
