// SPDX-License-Identifier: MIT
// document_generator.h - documents that a listing must give back byte for byte: line ends
// are LF, no line end stands inside a tag outside a comment, and no byte is zero. Apart from
// that they hold whatever makes the listing work hard: bytes 0x01-0xFF, tokens longer than
// quarvel's token buffer (cut at the length limit, at blanks, in quotes), long comments with
// dashes at the cut, directives inside tags, and odd ends of input.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A document of about `size` bytes, the same for the same seed.
std::string generate_document(std::uint32_t seed, std::size_t size);

// Small documents for the edges: empty, no final line feed, an unclosed tag or comment at
// the end, tokens of exactly the lengths where quarvel cuts.
std::vector<std::string> edge_documents();
