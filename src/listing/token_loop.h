// SPDX-License-Identifier: MIT
// token_loop.h - the token loop of a listing, over any source of tokens.
// A source gives the next token and the state that describes it:
//   int next(char* buffer, int capacity);   // as lexer_next_token
//   const TokenState& state() const;        // the state of the token just read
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

#include "listing/output_sink.h"
#include "listing/token_records.h"
#include "listing/record_writer.h"
#include "listing/token_listing.h"
#include "tokenizer/byte_scans.h"
#include "tokenizer/lexer.h"

// Writes one record per token of `tokens` to `out`, mending and reporting on `messages`.
template <class Tokens>
ListingEnd write_records_of(Tokens& tokens, std::FILE* out, const ListingOptions& options,
                            const char* input_name, std::FILE* messages) {
    using namespace token_records;
    Reports reports{messages, input_name, options.debug_level};
    OutputSink sink(out, options.debug_level == 0, options.threads);
    // Records of a slow input go out before the listing waits for more of it.
    ByteInput& input = tokens.input();
    input.before_wait = [](void* context) { static_cast<OutputSink*>(context)->flush_committed(); };
    input.wait_context = &sink;
    char token[token_buffer_bytes];
    ListingEnd end = ListingEnd::complete;
    for (;;) {
        tokens.write_simple_tokens(sink, options);
        if (sink.failed()) break;
        const int length = tokens.next(token, token_buffer_bytes);
        const TokenState& state = tokens.state();
        if (length < 0 || length >= token_buffer_bytes) {
            sink.flush();
            report_bad_count(length, token, state.line, reports);
            end = ListingEnd::bad_count;
            break;
        }
        if (state.at_eof) {
            repair_zero_bytes(token, length, state.line, reports, sink);  // reported, not listed
            break;
        }
        if (!put_clean_record(state, options, token, length, sink)) {
            // A zero byte, or a CR or LF before the token's last byte (the line feed that ends
            // a line): mend and report them, then write the record.
            put_record(state, options, token, length, reports, sink);
        }
        if (sink.failed()) break;
    }
    input.before_wait = nullptr;
    input.wait_context = nullptr;
    sink.flush();
    return sink.failed() ? ListingEnd::write_failed : end;
}
