// SPDX-License-Identifier: MIT
// reference_reader.h - a second token reader, written plainly, to check XML_fgets against.
// It takes the same bytes, fills the caller's buffer the same way and writes the same
// run-wide token state (token_state.h) and debug trace as XML_fgets; it is slow on purpose:
// one byte at a time, and every look-back over the token done again from its start.
#pragma once
#include <cstdint>

#include "tokenizer/xml_file.h"

// Same contract as XML_fgets (program/xml_fgets.h): the next token of `file` goes into
// `buffer` (capacity bytes), followed by a zero byte; returns its length. With a capacity of
// 1 or less, or a null buffer, it reads nothing, returns 0 and flags the token truncated.
int reference_fgets(char* buffer, int capacity, XML_FILE* file);

// Where the token that reference_fgets returned last begins, counted by this reader itself
// from the bytes it takes and gives back: the offset of the first input byte the token covers,
// from 0 (a line feed of CR LF begins at its CR), and that byte's column in its line, from 1.
// An empty token, and the end of input, stand at the byte that follows.
struct ReferencePosition {
    std::int64_t offset = 0;
    std::int64_t column = 1;
};
ReferencePosition reference_position();

// Starts the count again from offset 0, column 1: called before the first reference_fgets of
// each input whose positions are wanted.
void reference_start_positions();
