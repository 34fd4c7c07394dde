// SPDX-License-Identifier: MIT
// input_shapes.h - the inputs the reader is timed on, made in memory.
#pragma once
#include <cstddef>
#include <string>

enum class Shape {
    plain_text,       // lines of words, no markup at all
    tag_dense,        // HTML of short tags and little text, like generated documentation
    long_attributes,  // tags with attribute values of some thousands of bytes
    comments,         // one-line and many-line comments between tags
    quote_blanks,     // a tag that opens a double quote and runs on in blanks and words
    directives,       // tags made of many "<!--#...-->" directives
    long_line,        // one line without a '<'
    zeros,            // zero bytes only
    line_feeds,       // line feeds only
    open_comment,     // a comment that is never closed, over many lines
};

// About `bytes` of input of the given shape (whole repetitions of its pattern).
std::string make_input(Shape shape, std::size_t bytes);
