// SPDX-License-Identifier: MIT
#include "tokenizer/lexer.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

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
