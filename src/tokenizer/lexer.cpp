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

}  // namespace

Lexer* lexer_create(void* (*allocate)(std::size_t bytes)) {
    void* memory = allocate(sizeof(Lexer));
    if (memory == nullptr) return nullptr;
    // All zero first, the source's window and slack among it, but for the read-ahead's bytes:
    // those are zeroed as reads come near them (byte_input.h), so that a small input's
    // listing does not touch pages it never needs.
    auto* const record = static_cast<unsigned char*>(memory);
    std::memset(record, 0, read_ahead_at);
    std::memset(record + read_ahead_at + read_ahead_size, 0, sizeof(Lexer) - read_ahead_at - read_ahead_size);
    return new (memory) Lexer;
}

void lexer_start(Lexer* lexer) {
    xml_file_start(&lexer->source);
    lexer->token = TokenState{};
}

void lexer_destroy(Lexer* lexer) {
    if (lexer == nullptr) return;
    byte_input_stop(lexer->source.input);
    // Zeroed before it is freed, as far as anything was ever written into it.
    auto* const record = reinterpret_cast<unsigned char*>(lexer);
    const std::size_t ready = lexer->source.input.bytes_ready;
    lexer->~Lexer();
    std::memset(record, 0, read_ahead_at + ready);
    std::memset(record + read_ahead_at + read_ahead_size, 0, sizeof(Lexer) - read_ahead_at - read_ahead_size);
    std::free(lexer);
}
