// SPDX-License-Identifier: MIT
// simple_records.h - the records of a run of simple tokens (tokenizer/simple_run.h), built in
// place in the sink as the run routine hands the tokens over, with no call per token.
#pragma once
#include <cstdint>

#include "listing/output_sink.h"
#include "listing/record_writer.h"
#include "listing/token_listing.h"
#include "tokenizer/lexer.h"

// What the records of simple tokens look like in one listing, worked out once: a frame for
// each kind and set of flags a token may have.
struct SimpleRecords {
    explicit SimpleRecords(const ListingOptions& options);
    static constexpr int shapes = 3 * 8;  // kind * 8 + flags
    RecordFrame frames[shapes];
    bool numbered;
    bool verbose_layout;
    LineDigits line{};                // the digits of the line number `line_of_digits`
    std::int64_t line_of_digits = 0;  // 0: none worked out yet
    bool usable = true;               // false: the layout is not one this path knows
};

// Writes the records of the run of simple tokens that the lexer has next, if it can take one
// now, into `sink`. Returns whether it wrote any.
bool write_simple_records(Lexer& lexer, OutputSink& sink, SimpleRecords& records);
