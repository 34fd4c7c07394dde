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
    const TokenSpan* ahead;
    std::size_t ahead_count;
    TokenState ahead_state{};
    bool from_ahead = false;  // the token just read is one of those read before
    // Where the run routine keeps finding no simple token (a page of directives or CR LF line
    // ends), it is asked less and less often, so that its set-up costs nothing there.
    int skip = 0;
    int backoff = 0;

    void write_simple_tokens(OutputSink& sink, const ListingOptions& options) {
        if (ahead_count > 0 || options.debug_level != 0) return;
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
        from_ahead = ahead_count > 0;
        if (!from_ahead) return lexer_next_token(&lexer, buffer, capacity);
        const TokenSpan& token = *ahead++;
        --ahead_count;
        std::memcpy(buffer, token.bytes, token.length);
        buffer[token.length] = 0;
        ahead_state = TokenState{};
        ahead_state.is_tag = token.kind == token_tag;
        ahead_state.in_comment = token.kind == token_comment;
        ahead_state.truncated = (token.flags & token_truncated) != 0;
        ahead_state.continued = (token.flags & token_continued) != 0;
        ahead_state.line = token.line;
        return static_cast<int>(token.length);
    }
    const TokenState& state() const { return from_ahead ? ahead_state : *lexer.token; }
    ByteInput& input() { return lexer.source.input; }
};

}  // namespace

// Flattened: with whole-program optimisation the reader's simple path is inlined into this
// loop, which saves a call and a frame for every token.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((flatten))
#endif
ListingEnd write_listing(Lexer& lexer, std::FILE* out, const ListingOptions& options, const char* input_name,
                         std::FILE* messages, const TokenSpan* ahead, std::size_t ahead_count) {
    LexerTokens tokens{lexer, SimpleRecords(options), ahead, ahead_count};
    return write_records_of(tokens, out, options, input_name, messages);
}
