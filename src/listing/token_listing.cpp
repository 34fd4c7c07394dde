// SPDX-License-Identifier: MIT
#include "listing/token_listing.h"

#include <cstring>

#include "listing/simple_records.h"
#include "listing/token_loop.h"

namespace {

// The lexer itself as the loop's token source, with the run routine for runs of simple
// tokens, after the tokens that were read from it before the listing began.
struct LexerTokens {
    Lexer& lexer;
    SimpleRecords simple;
    const TokenSpan* pending;
    std::size_t pending_count;
    TokenSpan pending_token{};  // the last of them taken, its bytes in the loop's buffer
    bool from_pending = false;  // the token just read is one of those read before
    // Where the run routine keeps finding no simple token (a page of directives or CR LF line
    // ends), it is asked less and less often, so that its set-up costs nothing there.
    int skip = 0;
    int backoff = 0;

    void write_simple_tokens(OutputSink& sink, const ListingOptions& options) {
        if (pending_count > 0 || options.debug_level != 0) return;
        if (skip > 0) {
            --skip;
            return;
        }
        if (write_simple_records(lexer, sink, simple) != 0) {
            backoff = 0;
        } else {
            backoff = backoff < 32 ? 2 * backoff + 1 : 63;
            skip = backoff;
        }
    }
    int next(char* buffer, int capacity) {
        from_pending = pending_count > 0;
        if (!from_pending) return lexer_next_token(&lexer, buffer, capacity);
        pending_token = *pending++;
        --pending_count;
        std::memcpy(buffer, pending_token.bytes, pending_token.length);
        buffer[pending_token.length] = 0;
        pending_token.bytes = buffer;
        return static_cast<int>(pending_token.length);
    }
    bool at_end() const { return !from_pending && lexer.token->at_eof; }
    std::int64_t line() const { return from_pending ? pending_token.line : lexer.token->line; }
    TokenSpan token(const char* buffer, int length) const {
        return from_pending ? pending_token : token_of_state(*lexer.token, buffer, length);
    }
    ByteInput& input() { return lexer.source.input; }
};

}  // namespace

// Flattened: with whole-program optimisation the reader's simple path is inlined into this
// loop, which saves a call and a frame for every token.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((flatten))
#endif
ListingEnd write_listing(Lexer& lexer, std::FILE* out, const ListingOptions& options, const char* input_name,
                         std::FILE* messages, const TokenSpan* pending, std::size_t pending_count, int* write_errno) {
    ListingOptions with_rules = options;
    with_rules.rules = lexer.rules;
    LexerTokens tokens{lexer, SimpleRecords(with_rules), pending, pending_count};
    return write_records_of(tokens, out, with_rules, input_name, messages, write_errno);
}
