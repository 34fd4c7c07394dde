// SPDX-License-Identifier: MIT
// reference_reader.h - a second token reader, written plainly, to check XML_fgets against.
// It takes the same bytes, fills the caller's buffer the same way and writes the same
// run-wide token state (token_state.h) and debug trace as XML_fgets; it is slow on purpose:
// one byte at a time, and every look-back over the token done again from its start.
#pragma once
#include "tokenizer/xml_file.h"

// Same contract as XML_fgets (tokenizer/xml_fgets.h): the next token of `file` goes into
// `buffer` (capacity bytes), followed by a zero byte; returns its length. With a capacity of
// 1 or less, or a null buffer, it reads nothing, returns 0 and flags the token truncated.
int reference_fgets(char* buffer, int capacity, XML_FILE* file);
