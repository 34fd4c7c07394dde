// SPDX-License-Identifier: MIT
// The record of one token, as the listing writes it, into a caller's buffer.
#include <algorithm>
#include <cstring>

#include "api/lexer_handle.h"
#include "listing/record_writer.h"

namespace {

static_assert(QUARVEL_TOKEN_MAX == token_buffer_bytes - 1, "one token size for both");

bool valid_token(const quarvel_token& token) {
    return token.length <= QUARVEL_TOKEN_MAX && token.line >= 0 &&
           (token.kind == QUARVEL_TEXT || token.kind == QUARVEL_TAG || token.kind == QUARVEL_COMMENT);
}

// A caller's buffer as the record writer's output.
struct RecordBuffer {
    char* end;
    char* reserve(std::size_t) { return end; }
    void commit(char* at) { end = at; }
};

// What the record writer mended, as the notes of quarvel_record: the first inner line end.
struct RecordNotes {
    unsigned notes = 0;
    void zero_bytes() { notes |= QUARVEL_NOTE_ZERO_BYTE; }
    void line_end(unsigned char c) {
        if ((notes & (QUARVEL_NOTE_INNER_LF | QUARVEL_NOTE_INNER_CR)) == 0) {
            notes |= c == '\n' ? QUARVEL_NOTE_INNER_LF : QUARVEL_NOTE_INNER_CR;
        }
    }
};

// Writes the record at `at` and returns where it ends.
char* write_record(char* at, const quarvel_token& token, unsigned layout, unsigned& notes) {
    char bytes[token_buffer_bytes];
    if (token.length > 0) std::memcpy(bytes, token.bytes, token.length);
    // The record writer scans in whole 16-byte blocks: the bytes behind the token are set too.
    std::memset(bytes + token.length, 0, std::min<std::size_t>(16, sizeof bytes - token.length));
    const TokenSpan span{bytes, token.length, token.kind, token.flags, token.line, 0, 0, 0};
    RecordBuffer out{at};
    RecordNotes found;
    put_mended_record(out, span, (layout & QUARVEL_NUMBERED) != 0, (layout & QUARVEL_VERBOSE) != 0, bytes, found);
    notes = found.notes;
    return out.end;
}

}  // namespace

int quarvel_record(const quarvel_token* token, unsigned layout, char* buffer, size_t size, unsigned* notes) {
    return guarded([&] {
        if (token == nullptr || buffer == nullptr || (token->bytes == nullptr && token->length > 0)) {
            return QUARVEL_ERROR_NULL_ARGUMENT;
        }
        if (!valid_token(*token) || (layout & ~QUARVEL_LAYOUT_BITS) != 0) return QUARVEL_ERROR_BAD_ARGUMENT;
        char record[QUARVEL_RECORD_MAX];
        unsigned found = 0;
        const auto length = static_cast<size_t>(write_record(record, *token, layout, found) - record);
        if (length > size) return QUARVEL_ERROR_BUFFER_TOO_SMALL;
        std::memcpy(buffer, record, length);
        if (notes != nullptr) *notes = found;
        return static_cast<int>(length);
    });
}
