// SPDX-License-Identifier: MIT
// token_records.h - the records of tokens that the token loop takes one at a time: checked for
// zero bytes and line ends, mended and reported where they hold some.
#pragma once
#include <cstdint>
#include <cstdio>

#include "listing/output_sink.h"
#include "listing/token_listing.h"
#include "tokenizer/lexer.h"

namespace token_records {

static_assert(token_buffer_bytes % 16 == 0, "the repair scan reads whole 16-byte blocks");

// The report-once marks of one listing, and where the reports go.
struct Reports {
    std::FILE* messages;
    const char* input_name;
    std::int32_t debug_level;
    bool zero_byte = false;
    bool line_end = false;
};

// The number of bytes in front of the first zero byte of bytes[0..most), most if none.
int bounded_length(const char* bytes, int most);

// Every zero byte of the token becomes a blank; the first of the listing is reported on
// reports.messages, after what the sink holds.
void repair_zero_bytes(char* token, int length, std::int64_t line, Reports& reports, OutputSink& sink);

// The record of a token that needs no mending, the case of nearly every token: built in
// place and checked while its bytes are copied. Returns false, having committed nothing,
// when the token holds a zero byte, or a CR or LF before its last byte. The token buffer
// must have 16 bytes of room behind the token.
bool put_clean_record(const TokenSpan& token, const ListingOptions& options, OutputSink& sink);

// What the record writer mends in a token of the listing, reported on reports.messages
// behind what the sink holds (put_mended_record, record_writer.h): the first zero byte and
// the first inner line end of the listing (each inner line end while debugging).
struct ListingMends {
    Reports& reports;
    OutputSink& sink;
    std::int64_t line;
    void zero_bytes();
    void line_end(unsigned char c);
};

// The first zero byte of the listing reported, after what the sink holds.
void report_zero_bytes(std::int64_t line, Reports& reports, OutputSink& sink);

// Writes the record of one token that put_clean_record refused, mended and reported: `bytes`
// are its own, the token's bytes, which are mended in place.
void put_record(const TokenSpan& token, char* bytes, const ListingOptions& options, Reports& reports,
                OutputSink& sink);

// A count the token buffer cannot hold: reported in the form of the reader's own trace.
void report_bad_count(int count, const char* token, std::int64_t line, const Reports& reports);

}  // namespace token_records
