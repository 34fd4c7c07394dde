// SPDX-License-Identifier: MIT
// general_reader.h - the reader that decides every rule: it takes one token of any kind out
// of the source's window, in runs of ordinary bytes and a byte at a time where a rule may act.
// The run routine (simple_run.h) takes the tokens that no rule can act on, many at a time;
// every other token comes here.
#pragma once
#include "tokenizer/lexer.h"

// Reads the next token into `buffer` (a capacity of 2 or more) as lexer_next_token does, the
// token's line and position set already; a text token left empty by a '<' at its start is
// skipped and the next token read in its place.
int read_general_token(Lexer& lexer, char* buffer, int capacity);
