// SPDX-License-Identifier: MIT
// token_loop.h - the token loop of a listing, over any source of tokens.
// A source gives the next token and the state that describes it:
//   int next(char* buffer, int capacity);   // as lexer_next_token
//   const TokenState& state() const;        // the state of the token just read
//   void clear_vouch();                     // forget the clean-token vouch before a call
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
#include "listing/record_repairs.h"
#include "listing/record_writer.h"
#include "listing/token_listing.h"
#include "tokenizer/byte_scans.h"
#include "tokenizer/lexer.h"

// Under the HTML and XML rules a line feed before a token's last byte is one the rules keep
// inside a tag: it is listed as the blank it stands for.
inline void blank_inner_line_feeds(char* token, int length) {
    for (int i = 0; i + 1 < length; ++i) {
        if (token[i] == '\n') token[i] = ' ';
    }
}

// Writes one record per token of `tokens` to `out`, mending and reporting on `messages`.
template <class Tokens>
ListingEnd write_records_of(Tokens& tokens, std::FILE* out, const ListingOptions& options,
                            const char* input_name, std::FILE* messages) {
    using namespace record_repairs;
    Reports reports{messages, input_name, options.debug_level};
    OutputSink sink(out, options.debug_level == 0, options.threads);
    // Records of a slow input go out before the listing waits for more of it.
    ByteInput& input = tokens.input();
    input.before_wait = [](void* context) { static_cast<OutputSink*>(context)->flush_committed(); };
    input.wait_context = &sink;
    char token_copy[listing_token_capacity];
    // In the terse layout without numbers every record starts with five bytes of prefix, so
    // the token is read straight into its place in the record, behind room for them.
    const bool in_place = !options.verbose && !options.number_lines;
    ListingEnd end = ListingEnd::complete;
    for (;;) {
        tokens.write_simple_tokens(sink, options);
        if (sink.failed()) break;
        char* const record = sink.reserve(OutputSink::record_room);
        char* const token = in_place ? record + 5 : token_copy;
        tokens.clear_vouch();
        const int length = tokens.next(token, listing_token_capacity);
        const TokenState& state = tokens.state();
        if (length < 0 || length >= listing_token_capacity) {
            sink.flush();
            report_bad_count(length, token, state.line, reports);
            end = ListingEnd::bad_count;
            break;
        }
        if (state.at_eof) {
            repair_zero_bytes(token, length, state.line, reports, sink);  // reported, not listed
            break;
        }
        if (in_place && state.clean_token) {
            // The reader vouches for the token: the prefix in front, and a line feed unless
            // the token's own ends it, make the record.
            const bool ends_in_lf = length > 0 && token[length - 1] == '\n';
            terse_prefix_of_flags(record, state.is_tag, state.in_comment, state.truncated,
                                  state.continued, length, ends_in_lf);
            // Without a branch: the line feed is written either way, and counted only when the
            // token's own does not end the record.
            token[length] = '\n';
            sink.commit(token + length + (ends_in_lf ? 0 : 1));
            if (sink.failed()) break;
            continue;
        }
        if (in_place) std::memcpy(token_copy, token, static_cast<std::size_t>(length) + 1);
        if (options.rules != rules_listing) blank_inner_line_feeds(token_copy, length);
        if (!put_clean_record(state, options, token_copy, length, sink)) {
            // A zero byte, or a CR or LF before the token's last byte (the line feed that ends
            // a line): mend and report them, then write the record.
            put_record(state, options, token_copy, length, reports, sink);
        }
        if (sink.failed()) break;
    }
    input.before_wait = nullptr;
    input.wait_context = nullptr;
    sink.flush();
    return sink.failed() ? ListingEnd::write_failed : end;
}
