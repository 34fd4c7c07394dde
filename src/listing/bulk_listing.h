// SPDX-License-Identifier: MIT
// bulk_listing.h - the records of a run of simple tokens, lexed straight out of the input's
// read-ahead and built in place in the sink, with no call per token.
// It stops at the first token that the reader's rules must decide (simple_token.h), at the
// end of the bytes at hand, or where the sink is full; the token loop then takes one token
// the ordinary way and comes back.
#pragma once
#include "listing/output_sink.h"
#include "listing/record_writer.h"
#include "listing/token_listing.h"
#include "tokenizer/lexer.h"


// What the records of simple tokens look like in one listing, worked out once.
struct SimpleRecords {
    explicit SimpleRecords(const ListingOptions& options);
    RecordFrame frames[4];  // of a tag, a text, a text that a line feed ended, a comment
    bool numbered;
    bool verbose_layout;
    LineDigits line{};             // the digits of the line number `line_of_digits`
    std::int64_t line_of_digits = 0;  // 0: none worked out yet
    bool usable = true;               // false: the layout is not one the bulk path knows
};

// Whether the bulk path may take the lexer's next tokens now: a fresh token is next, no
// token trace is asked for, and the window holds none of the input's bytes (they are given
// back to the read-ahead when they can be).
bool bulk_listing_ready(Lexer& lexer, const ListingOptions& options, const SimpleRecords& records);

// Lists simple tokens from the read-ahead on. Updates the lexer's token state (the tag state,
// the lines, the kind flags of the last token) as the reader would have. Returns the number
// of records.
long list_simple_run(Lexer& lexer, OutputSink& sink, SimpleRecords& records);
