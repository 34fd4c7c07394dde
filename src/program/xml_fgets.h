// SPDX-License-Identifier: MIT
// xml_fgets.h - the token reader as the program's own layer calls it: a source over one open
// stream, with the run-wide token state of token_state.h.
#pragma once
#include <cstddef>
#include <cstdio>

#include "tokenizer/xml_file.h"

// Reads the next token of `file` into `buffer`, exactly as lexer_next_token (lexer.h) does for
// the lexer behind `file`, which keeps its state in the run-wide token state of token_state.h;
// debug_level decides the token trace, which goes to standard output. Without a source it
// gives what token_without_source gives.
int XML_fgets(char* buffer, int capacity, XML_FILE* file);

// A new source over `stream`, all zero with an empty window, or null when no memory is left
// (the stream is then closed through my_fclose). Also clears the token flags and sets both
// line counters to 1.
XML_FILE* XML_attach(std::FILE* stream);

// Clears the token flags, then (for a non-null file) closes its stream through my_fclose,
// zeroes the record and frees it. The line numbers stay as they are.
void XML_release(XML_FILE* file);

// Where XML_attach gets its record. Tests replace it to see the listing cope with a source
// that cannot be had; everyone else leaves it at std::malloc.
extern void* (*xml_file_allocate)(std::size_t bytes);
