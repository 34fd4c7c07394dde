// SPDX-License-Identifier: MIT
#include "support/reader_tokens.h"

#include "common/settings.h"
#include "listing/token_loop.h"
#include "program/token_state.h"

namespace {

// The stand-in reader as the loop's token source: it reports through the run-wide state.
struct ReaderTokens {
    TokenReader reader;
    XML_FILE* file;
    ByteInput unused_input;  // a stand-in reader may read no source at all
    int next(char* buffer, int capacity) { return reader(buffer, capacity, file); }
    bool at_end() const { return xml_at_eof != 0; }
    std::int64_t line() const { return xml_line; }
    TokenSpan token(const char* buffer, int length) const { return token_of_state(xml_token_state, buffer, length); }
    void write_simple_tokens(OutputSink&, const ListingOptions&) {}  // every token through the reader
    ByteInput& input() { return file != nullptr ? file->input : unused_input; }
};

}  // namespace

ListingEnd list_with_reader(XML_FILE* source, std::FILE* out, const char* input_name, TokenReader reader) {
    ListingOptions options;
    options.number_lines = number_lines;
    options.verbose = verbose;
    options.debug_level = debug_level;
    ReaderTokens tokens{reader, source, ByteInput{}};
    return write_records_of(tokens, out, options, input_name, stderr);
}
