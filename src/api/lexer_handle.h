// SPDX-License-Identifier: MIT
// lexer_handle.h - what a quarvel_lexer of the C interface holds: the lexer, the caller's
// read function when there is one, the batch that quarvel_next hands out one token at a
// time, and the bytes of the token it handed out last.
#pragma once
#include <cstddef>
#include <cstdint>

#include "listing/token_listing.h"
#include "quarvel/quarvel.h"
#include "tokenizer/lexer.h"
#include "tokenizer/token.h"
#include "tokenizer/token_batch.h"

struct PushInput;

struct quarvel_lexer {
    Lexer* lexer = nullptr;
    quarvel_read_function read = nullptr;  // the caller's, for a lexer over a read function
    void* read_context = nullptr;
    // Of a push lexer: the bytes fed and not yet read (push_lexer.cpp); null for the others.
    PushInput* push = nullptr;
    // Asked before the general reader takes a token (fill_token_batch): a push lexer says
    // no while the bytes fed may not hold all of it. Null: always yes.
    bool (*may_read_on)(void* context, std::int64_t offset) = nullptr;
    bool threads = true;  // quarvel_set_threads
    // Tokens read ahead by quarvel_next and not handed out yet, and where the general
    // reader's among them lie.
    static constexpr int ahead_most = 64;
    TokenSpan ahead[ahead_most];
    int ahead_count = 0;
    int ahead_next = 0;
    TokenBuffers buffers;
    // Where the token handed out last begins (quarvel_position).
    std::int64_t offset = 0;
    std::int64_t column = 1;
    int length = 0;  // of the last token in `token`; 0 before the first and after a listing
    // quarvel_next's copy of the token, then a zero byte; copied in whole 64-byte blocks.
    char token[token_buffer_bytes + 64];
};

// Runs `body` and gives what it returns; an exception, which nothing in the library throws,
// becomes QUARVEL_ERROR_INTERNAL instead of crossing into a C caller.
template <class Body>
int guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return QUARVEL_ERROR_INTERNAL;
    }
}

// Whether `fd` is an open descriptor.
bool descriptor_is_open(int fd);

// Reads the lexer's next batch into handle.ahead. Returns the number of tokens, or, when
// there are none, QUARVEL_END, QUARVEL_ERROR_READ or QUARVEL_MORE.
int read_ahead_batch(quarvel_lexer& handle);

// The status at the end of the input, and the position there becomes the last one.
int end_of_tokens(quarvel_lexer& handle, BatchEnd end);
