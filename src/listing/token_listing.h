// SPDX-License-Identifier: MIT
// token_listing.h - the records of every token of one lexer, written to one stream.
// Everything a listing keeps (its options, its report-once marks, its gathered output) lives
// in the call, so listings may run side by side, one per thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tokenizer/lexer.h"
#include "tokenizer/token.h"

// How the records look, as the command line's options set them.
struct ListingOptions {
    int number_lines = 0;         // 1 = each record starts with its input line number
    int verbose = 0;              // 1 = the readable record layout
    std::int32_t debug_level = 0; // not 0 = records go out one at a time, between the traces
    bool threads = true;          // false = no writer thread, whatever the listing's length
    // The lexer's rules (write_listing sets them). Under the HTML and XML rules a line feed
    // inside a tag is theirs, not damage: it is listed as a blank, with no report.
    int rules = rules_listing;
};

// What became of the records of one listing.
enum class ListingEnd { complete, write_failed, bad_count };


// Reads `lexer` to its end and writes one record per token to `out`: first those of the
// `pending_count` tokens at `pending`, which were read from it before. Zero bytes and line ends
// inside a token are mended and reported once each on `messages`, naming the line and
// `input_name`. Opens and closes nothing; stops at the first failed write, whose errno goes to
// *write_errno when that is not null. `options.rules` is taken from the lexer.
ListingEnd write_listing(Lexer& lexer, std::FILE* out, const ListingOptions& options, const char* input_name,
                         std::FILE* messages, const TokenSpan* pending = nullptr, std::size_t pending_count = 0,
                         int* write_errno = nullptr);
