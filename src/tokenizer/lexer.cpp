// SPDX-License-Identifier: MIT
#include "tokenizer/lexer.h"

#include <cstdlib>
#include <cstring>
#include <new>

Lexer* lexer_create(void* (*allocate)(std::size_t bytes)) {
    void* memory = allocate(sizeof(Lexer));
    if (memory == nullptr) return nullptr;
    // All zero first: the source's window, slack and read-ahead start out as zero bytes.
    std::memset(memory, 0, sizeof(Lexer));
    return new (memory) Lexer;
}

void lexer_start(Lexer* lexer) {
    xml_file_start(&lexer->source);
    lexer->token = TokenState{};
}

void lexer_destroy(Lexer* lexer) {
    if (lexer == nullptr) return;
    byte_input_stop(lexer->source.input);
    lexer->~Lexer();
    std::memset(static_cast<void*>(lexer), 0, sizeof(Lexer));
    std::free(lexer);
}
