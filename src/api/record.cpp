// SPDX-License-Identifier: MIT
// The record of one token, as the listing writes it, into a caller's buffer.
#include <cstring>

#include "api/lexer_handle.h"
#include "listing/record_writer.h"
#include "tokenizer/token_mend.h"

namespace {

constexpr unsigned known_layouts = QUARVEL_VERBOSE | QUARVEL_NUMBERED;

static_assert(QUARVEL_TOKEN_MAX == listing_token_capacity - 1, "one token size for both");

bool valid_token(const quarvel_token& token) {
    return token.length <= QUARVEL_TOKEN_MAX && token.line >= 0 &&
           (token.kind == QUARVEL_TEXT || token.kind == QUARVEL_TAG || token.kind == QUARVEL_COMMENT);
}

// The token's bytes with every zero byte a blank, as the listing mends them.
unsigned copy_mended(char* to, const char* from, int length) {
    if (length > 0) std::memcpy(to, from, static_cast<std::size_t>(length));
    return mend_zero_bytes(to, static_cast<std::size_t>(length)) > 0 ? QUARVEL_NOTE_ZERO_BYTE : 0u;
}

// The terse record shows a CR or LF inside the token as a blank, and the first one is noted.
unsigned blank_inner_line_ends(char* token, int length) {
    unsigned notes = 0;
    for (int i = 0; i < length; ++i) {
        if (token[i] != '\n' && token[i] != '\r') continue;
        if (notes == 0) notes = token[i] == '\n' ? QUARVEL_NOTE_INNER_LF : QUARVEL_NOTE_INNER_CR;
        token[i] = ' ';
    }
    return notes;
}

// Writes the record at `at` and returns where it ends.
char* write_record(char* at, const quarvel_token& token, unsigned layout, unsigned& notes) {
    char bytes[listing_token_capacity];
    int length = static_cast<int>(token.length);
    notes = copy_mended(bytes, token.bytes, length);
    const bool verbose = (layout & QUARVEL_VERBOSE) != 0;
    if (layout & QUARVEL_NUMBERED) at = write_line_number(at, token.line, verbose);
    const TokenKind kind{token.kind == QUARVEL_TAG, token.kind == QUARVEL_COMMENT,
                         (token.flags & QUARVEL_TRUNCATED) != 0, (token.flags & QUARVEL_CONTINUED) != 0};
    if (verbose) return write_verbose_record(at, kind, bytes, length);
    const bool ends_in_lf = length > 0 && bytes[length - 1] == '\n';
    char prefix[5];
    terse_prefix(prefix, kind, length, ends_in_lf);
    if (ends_in_lf) --length;
    notes |= blank_inner_line_ends(bytes, length);
    return write_terse_record(at, prefix, bytes, length);
}

}  // namespace

int quarvel_record(const quarvel_token* token, unsigned layout, char* buffer, size_t size, unsigned* notes) {
    return guarded([&] {
        if (token == nullptr || buffer == nullptr || (token->bytes == nullptr && token->length > 0)) {
            return QUARVEL_ERROR_NULL_ARGUMENT;
        }
        if (!valid_token(*token) || (layout & ~known_layouts) != 0) return QUARVEL_ERROR_BAD_ARGUMENT;
        char record[QUARVEL_RECORD_MAX];
        unsigned found = 0;
        const auto length = static_cast<size_t>(write_record(record, *token, layout, found) - record);
        if (length > size) return QUARVEL_ERROR_BUFFER_TOO_SMALL;
        std::memcpy(buffer, record, length);
        if (notes != nullptr) *notes = found;
        return static_cast<int>(length);
    });
}
