// SPDX-License-Identifier: MIT
// lexer_handle.h - what a quarvel_lexer of the C interface holds: the lexer, the caller's
// read function when there is one, and the bytes of the token it handed out last.
#pragma once
#include "listing/token_listing.h"
#include "quarvel/quarvel.h"
#include "tokenizer/lexer.h"

struct PushInput;

struct quarvel_lexer {
    Lexer* lexer = nullptr;
    quarvel_read_function read = nullptr;  // the caller's, for a lexer over a read function
    void* read_context = nullptr;
    PushInput* push = nullptr;  // what was fed to a push lexer (api/push_input.h); null for others
    int length = 0;  // of the last token in `token`; 0 before the first and after a listing
    // The reader reads the whole capacity in blocks, so the token's own room is its buffer.
    char token[listing_token_capacity];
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
