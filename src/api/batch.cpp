// SPDX-License-Identifier: MIT
// Batches of tokens, positions and the thread switch of the C interface.
// First cut: a batch is served one token at a time through quarvel_next.
#include <climits>
#include <cstring>

#include "api/lexer_handle.h"

int quarvel_position(const quarvel_lexer* lexer, quarvel_offset* offset, quarvel_offset* column) {
    if (lexer == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
    const TokenState& state = lexer->lexer->token;
    if (offset != nullptr) *offset = state.offset;
    if (column != nullptr) *column = state.column;
    return QUARVEL_OK;
}

int quarvel_next_batch(quarvel_lexer* lexer, quarvel_span* spans, size_t most) {
    if (lexer == nullptr || (spans == nullptr && most > 0)) return QUARVEL_ERROR_NULL_ARGUMENT;
    if (most == 0) return QUARVEL_ERROR_BAD_ARGUMENT;
    quarvel_token token;
    const int status = quarvel_next(lexer, &token);
    if (status != QUARVEL_TOKEN) return status;
    spans[0].bytes = token.bytes;
    spans[0].length = token.length;
    spans[0].kind = token.kind;
    spans[0].flags = token.flags;
    spans[0].line = token.line;
    quarvel_position(lexer, &spans[0].offset, &spans[0].column);
    return 1;
}

int quarvel_set_threads(quarvel_lexer* lexer, int) {
    return lexer == nullptr ? QUARVEL_ERROR_NULL_ARGUMENT : QUARVEL_OK;
}
