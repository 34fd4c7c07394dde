// SPDX-License-Identifier: MIT
// token_loop.h - the token loop of a listing, over any source of tokens.
// A source gives the next token and tells what it is:
//   int next(char* buffer, int capacity);   // as lexer_next_token
//   bool at_end() const;                    // the call met the end of input
//   std::int64_t line() const;              // the line the token just read began on
//   TokenSpan token(const char* buffer, int length) const;
//                                           // the token just read, into buffer[0..length)
//   ByteInput& input();                     // where the bytes come from
//   void write_simple_tokens(OutputSink&, const ListingOptions&);
//                                           // the records of a run of simple tokens, if it can
// The listing itself (write_listing) reads a lexer; tests feed the loop tokens that the real
// reader never returns (tests/support). One loop serves both, so both see the same records.
#pragma once
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "listing/output_sink.h"
#include "listing/token_records.h"
#include "listing/record_writer.h"
#include "listing/token_listing.h"
#include "tokenizer/byte_scans.h"
#include "tokenizer/lexer.h"

// Under the HTML and XML rules a line feed before a token's last byte is one the rules keep
// inside a tag: it is listed as the blank it stands for.
inline void blank_inner_line_feeds(char* token, int length) {
    if (length < 2) return;
    char* const last = token + length - 1;
    for (char* at = token;; ++at) {
        at = static_cast<char*>(std::memchr(at, '\n', static_cast<std::size_t>(last - at)));
        if (at == nullptr) return;
        *at = ' ';
    }
}

// Writes one record per token of `tokens` to `out`, mending and reporting on `messages`. When
// a write fails and `write_errno` is not null, *write_errno receives its errno.
template <class Tokens>
ListingEnd write_records_of(Tokens& tokens, std::FILE* out, const ListingOptions& options,
                            const char* input_name, std::FILE* messages, int* write_errno = nullptr) {
    using namespace token_records;
    Reports reports{messages, input_name, options.debug_level};
    OutputSink sink(out, options.debug_level == 0, options.threads);
    // Records of a slow input go out before the listing waits for more of it.
    ByteInput& input = tokens.input();
    input.before_wait = [](void* context) { static_cast<OutputSink*>(context)->flush_committed(); };
    input.wait_context = &sink;
    // On the heap, as the sink's buffer is: a listing runs on a small stack.
    const std::unique_ptr<char[]> token_bytes(new char[token_buffer_bytes]);
    char* const token = token_bytes.get();
    ListingEnd end = ListingEnd::complete;
    for (;;) {
        tokens.write_simple_tokens(sink, options);
        if (sink.failed()) break;
        const int length = tokens.next(token, token_buffer_bytes);
        if (length < 0 || length >= token_buffer_bytes) {
            sink.flush();
            report_bad_count(length, token, tokens.line(), reports);
            end = ListingEnd::bad_count;
            break;
        }
        if (tokens.at_end()) {
            repair_zero_bytes(token, length, tokens.line(), reports, sink);  // reported, not listed
            break;
        }
        if (options.rules != rules_listing) blank_inner_line_feeds(token, length);
        const TokenSpan span = tokens.token(token, length);
        if (!put_clean_record(span, options, sink)) {
            // A zero byte, or a CR or LF before the token's last byte (the line feed that ends
            // a line): mend and report them, then write the record.
            put_record(span, token, options, reports, sink);
        }
        if (sink.failed()) break;
    }
    input.before_wait = nullptr;
    input.wait_context = nullptr;
    sink.flush();
    if (!sink.failed()) return end;
    if (write_errno != nullptr) *write_errno = sink.failure_errno();
    return ListingEnd::write_failed;
}
