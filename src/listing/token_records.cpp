// SPDX-License-Identifier: MIT
#include "listing/token_records.h"

#include <cinttypes>
#include <cstring>

#include "listing/record_writer.h"
#include "tokenizer/byte_scans.h"
#include "tokenizer/token_mend.h"

namespace token_records {

int bounded_length(const char* bytes, int most) {
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(most));
    return zero ? static_cast<int>(static_cast<const char*>(zero) - bytes) : most;
}

// Every zero byte of the token becomes a blank; the first of the listing is reported.
void repair_zero_bytes(char* token, int length, std::int64_t line, Reports& reports, OutputSink& sink) {
    if (mend_zero_bytes(token, static_cast<std::size_t>(length)) != 0) report_zero_bytes(line, reports, sink);
}

void report_zero_bytes(std::int64_t line, Reports& reports, OutputSink& sink) {
    if (reports.zero_byte) return;
    sink.flush();
    std::fprintf(reports.messages, "ERROR: zero-byte on or near line %" PRId64 " of %s\n", line, reports.input_name);
    reports.zero_byte = true;
}

// The record of a token that needs no mending, the case of nearly every token: built in
// place and checked while its bytes are copied. Returns false, having committed nothing,
// when the token holds a zero byte, or a CR or LF before its last byte.
bool put_clean_record(const TokenSpan& span, const ListingOptions& options, OutputSink& sink) {
    const char* const token = span.bytes;
    const int length = static_cast<int>(span.length);
    const bool ends_in_lf = length > 0 && token[length - 1] == '\n';
    const int body = ends_in_lf ? length - 1 : length;
    char* at = sink.reserve(OutputSink::record_room);
    if (options.number_lines) at = write_line_number(at, span.line, options.verbose != 0);
    if (options.verbose) {
        if (first_line_end_or_zero(token, body) < body) return false;
        sink.commit(write_verbose_record(at, span.kind, span.flags, token, length));
        return true;
    }
    terse_prefix(at, span.kind, span.flags, length, ends_in_lf);
    at += 5;
    if (copy_finding_line_end_or_zero(at, token, body) < body) return false;
    at += body;
    *at++ = '\n';
    sink.commit(at);
    return true;
}

// A terse record is one output line, so a CR or LF left inside the token becomes a blank,
// reported once (each one while debugging). The reader never leaves one there; this guards the
// layout all the same.
void ListingMends::line_end(unsigned char c) {
    if (reports.line_end) return;
    sink.flush();
    std::fprintf(reports.messages, "ERR:\a embedded char=%u on line %" PRId64 " of %s\n", static_cast<unsigned>(c),
                 line, reports.input_name);
    if (reports.debug_level == 0) reports.line_end = true;
}

void ListingMends::zero_bytes() { report_zero_bytes(line, reports, sink); }

void put_record(const TokenSpan& token, char* bytes, const ListingOptions& options, Reports& reports,
                OutputSink& sink) {
    ListingMends mends{reports, sink, token.line};
    put_mended_record(sink, token, options.number_lines != 0, options.verbose != 0, bytes, mends);
}

// A count the token buffer cannot hold: reported in the form of the reader's own trace.
void report_bad_count(int count, const char* token, std::int64_t line, const Reports& reports) {
    std::fprintf(reports.messages, "%s XML_fgets(,%d,)=%d (strlen=%d) on line %" PRId64 " of %s\n",
                 count > token_buffer_bytes ? "ERR:\a" : "ERROR:", token_buffer_bytes, count,
                 bounded_length(token, token_buffer_bytes), line, reports.input_name);
}

}  // namespace token_records
