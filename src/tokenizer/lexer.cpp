// SPDX-License-Identifier: MIT
#include "tokenizer/lexer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tokenizer/general_reader.h"
#include "tokenizer/markup_reader.h"
#include "tokenizer/stop_bytes.h"
#include "tokenizer/token_rules.h"

namespace {

// Where the read-ahead's bytes lie in a lexer's memory.
constexpr std::size_t read_ahead_at = offsetof(Lexer, source) + offsetof(XML_FILE, input) + offsetof(ByteInput, bytes);
constexpr std::size_t read_ahead_size = sizeof(ByteInput::bytes);

// Zeroes a lexer's memory but for the read-ahead's bytes from `ready` on: those were never
// written, and are zeroed as reads come near them (byte_input.h), so that a small input's
// listing does not touch pages it never needs.
void zero_but_unread(unsigned char* record, std::size_t ready) {
    std::memset(record, 0, read_ahead_at + ready);
    std::memset(record + read_ahead_at + read_ahead_size, 0, sizeof(Lexer) - read_ahead_at - read_ahead_size);
}

}  // namespace

Lexer* lexer_create(void* (*allocate)(std::size_t bytes)) {
    void* memory = allocate(sizeof(Lexer));
    if (memory == nullptr) return nullptr;
    // All zero first, the source's window and slack among it; no read has come yet.
    zero_but_unread(static_cast<unsigned char*>(memory), 0);
    return new (memory) Lexer;
}

void lexer_start(Lexer* lexer) {
    xml_file_start(&lexer->source);
    *lexer->token = TokenState{};
    lexer->markup = MarkupState{};
}

void lexer_destroy(Lexer* lexer) {
    if (lexer == nullptr) return;
    byte_input_stop(lexer->source.input);
    // Zeroed before it is freed, as far as anything was ever written into it.
    const std::size_t ready = lexer->source.input.bytes_ready;
    lexer->~Lexer();
    zero_but_unread(reinterpret_cast<unsigned char*>(lexer), ready);
    std::free(lexer);
}

// The marks for `capacity`, in 64 bits so that no capacity overflows. A listing asks with one
// capacity throughout, so the last answer is kept.
const LengthMarks& lexer_marks(Lexer& lexer, int capacity) {
    LengthMarks& marks = lexer.marks;
    if (capacity != marks.capacity) {
        const std::int64_t c = capacity;
        const std::int64_t two_thirds = (2 * c) / 3;
        // Every byte of a simple token is stored short of the cut mark, of the length limit
        // and of a comment's last bytes, so no rule that counts bytes can act on it.
        const std::int64_t uncut = std::min<std::int64_t>(two_thirds + 1, c - 4);
        marks = LengthMarks{capacity, c - 1, two_thirds, (6 * c) / 7,
                            static_cast<int>(std::max<std::int64_t>(uncut, 0))};
    }
    return marks;
}

int token_without_source(TokenState& tok, char* buffer, int capacity) {
    if (capacity <= 1 || buffer == nullptr) {
        if (buffer != nullptr && capacity == 1) buffer[0] = 0;
        tok.truncated = 1;
        tok.continued = 0;
        tok.is_tag = 0;
        return 0;
    }
    tok.line = tok.next_line;
    buffer[0] = 0;
    tok.clear_flags();
    tok.at_eof = 1;
    return 0;
}

int lexer_next_token(Lexer* lexer, char* buffer, int capacity) {
    TokenState& tok = *lexer->token;
    XML_FILE* file = &lexer->source;
    tok.line = tok.next_line;
    tok.offset = xml_file_offset(file);
    tok.column = column_at(tok.offset, tok.line_start);
    if (lexer->rules != rules_listing) return markup_next_token(*lexer, buffer, capacity);
    if (capacity <= 1 || buffer == nullptr) return token_without_source(tok, buffer, capacity);
    // Adjacent tags: the text token between them would be empty and skipped, so the '<' is
    // left where it is to start the tag. (Without a branch: it is as likely as not.) With the
    // token trace on, every attempt is made in full, so that each can be shown.
    if ((lexer->debug_level & lexer_token_trace) == 0) {
        tok.tag_open |= empty_text_is_skipped(tok.truncated != 0) & (file->pos < file->limit) &
                        (file->area[file->pos] == stop_bytes::text_end);
    }
    return read_general_token(*lexer, buffer, capacity);
}
