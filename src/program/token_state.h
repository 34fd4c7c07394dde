// SPDX-License-Identifier: MIT
// token_state.h - what the reader tells about the token it just returned.
// Written only by XML_fgets (and cleared by XML_attach and XML_release); the listing reads
// it right after each call. It is the program's own layer over the lexer behind an XML_FILE
// (lexer.h): that lexer keeps its state in xml_token_state itself, and each name below is
// one field of it, so nothing is handed over or back.
//
// Kinds: xml_is_tag 1 is a tag; xml_is_tag 0 with xml_in_comment 1 is a comment; both 0 is
// text. Every flag holds 0 or 1.
#pragma once
#include <cstdint>

#include "tokenizer/lexer.h"

// The run-wide state, which every source of XML_attach reads and writes. It outlives them:
// the line numbers stay after XML_release.
extern TokenState xml_token_state;

extern int& xml_in_tag;      // inside a tag between calls: the next token ends at '>', not '<'
extern int& xml_is_tag;      // the token is (part of) a tag that is not a comment
extern int& xml_truncated;   // the token was cut and continues in the next one
extern int& xml_continued;   // the token continues the previous, cut one
extern int& xml_in_comment;  // the token is (part of) a comment
extern int& xml_at_eof;      // the call met the end of input and returned nothing

// Line numbers count from 1. They are 64-bit so that a listing of more than 2^31 line ends
// still numbers its records right.
extern std::int64_t& xml_line;       // the line on which the token just returned began
extern std::int64_t& xml_next_line;  // 1 plus the line feeds taken from the input so far

// Clears the five flags that describe a token and the tag state (not xml_at_eof).
void xml_clear_token_flags();
