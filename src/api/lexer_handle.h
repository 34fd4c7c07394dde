// SPDX-License-Identifier: MIT
// lexer_handle.h - what a quarvel_lexer of the C interface holds: the lexer, the caller's
// read function when there is one, the batch that quarvel_next hands out one token at a
// time, and the bytes of the token it handed out last.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <cstdio>

#include "listing/token_listing.h"
#include "quarvel/quarvel.h"
#include "tokenizer/lexer.h"
#include "tokenizer/tag_attributes.h"
#include "tokenizer/token.h"
#include "tokenizer/token_batch.h"

struct PushInput;

struct quarvel_lexer {
    Lexer* lexer = nullptr;
    quarvel_read_function read = nullptr;  // the caller's, for a lexer over a read function
    void* read_context = nullptr;
    // Of a push lexer: the bytes fed and not yet read (push_lexer.cpp); null for the others.
    PushInput* push = nullptr;
    // The descriptor quarvel_open_path opened, closed with the lexer; -1 for the others.
    int owned_fd = -1;
    // The caller's stream of a lexer over one, so that a listing can tell it from its output.
    std::FILE* stream = nullptr;
    // The errno of a listing's failed write (or of making its file); 0 after a listing that
    // failed no write. quarvel_errno gives the later of it and a failed read's: the write's
    // when the input had failed already as it was noted, or has not failed since.
    int write_errno = 0;
    bool input_failed_at_write = false;
    // Asked before the general reader takes a token (fill_token_batch): a push lexer says
    // no while the bytes fed may not hold all of it. Null: always yes.
    bool (*may_read_on)(void* context, std::int64_t offset) = nullptr;
    // Tokens that quarvel_next has taken from the lexer and not handed out yet (pending), and
    // where the general reader's among them lie.
    static constexpr int pending_most = 256;
    TokenSpan pending[pending_most];
    TokenSpan* pending_next = pending;  // the next to hand out
    TokenSpan* pending_end = pending;   // behind the last one read
    // How many a batch of quarvel_next may hold: one over a stream, whose caller may read on
    // from where the lexer leaves it.
    int pending_room = pending_most;
    TokenBuffers buffers;
    // Where the attributes of the whole tags that quarvel_next_batch_attributes handed out
    // last lie, in the order of their tags (records_used of them), made at its first call;
    // and the one quarvel_attributes_feed_span looks at first.
    static constexpr int records_most = 256;
    std::unique_ptr<TagAttributes[]> records;
    int records_used = 0;
    int records_next = 0;
    // Once a token was handed out, or the end of the input, the rules and the offset base
    // stay as they are.
    bool settings_fixed = false;
    // Whether the zero byte behind a token goes in place, right behind its bytes: behind one
    // of the input's bytes at hand, the byte there is put back before the lexer reads on
    // (behind one in a token buffer, it is a zero byte already). Not so over a caller's memory
    // (the only source without a read of its own): its tokens are copied.
    bool zero_in_place = true;
    // The token quarvel_next handed out last, among `pending`; null before the first, at the end,
    // and after a batch or a listing. Its bytes (token.bytes) are those quarvel_mend mends.
    TokenSpan* last = nullptr;
    // Where the token handed out last begins when `last` is null (quarvel_position).
    std::int64_t offset = 0;
    std::int64_t column = 1;
    // Where quarvel_next wrote the zero byte behind its last token, and the byte that stood
    // there, which goes back before the lexer reads on; `spare` when there is none, so that
    // putting it back needs no test.
    char spare = 0;
    char* zeroed_byte = &spare;
    char replaced = 0;
    // quarvel_next's copy of a token that lies in a caller's memory, then a zero byte; copied
    // in whole 64-byte blocks. Also the empty token at the end.
    char token[token_buffer_bytes + 64];
};

// Notes a listing's failed write (or the failure to make its file) with its errno.
inline void note_write_failure(quarvel_lexer& handle, int error) {
    handle.write_errno = error;
    handle.input_failed_at_write = handle.lexer->source.input.failed;
}

// Puts back the input byte that quarvel_next made the zero byte behind its last token. Every
// call that reads the lexer on, or hands out its tokens, comes here first.
inline void put_back_zeroed_byte(quarvel_lexer& handle) {
    *handle.zeroed_byte = handle.replaced;
    handle.zeroed_byte = &handle.spare;
}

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

// The descriptor the lexer reads, or -1 when it reads no descriptor of its own (memory, a
// read function, a push lexer): a stream's is its descriptor.
int input_descriptor(const quarvel_lexer& handle);

// Reads the lexer's next batch into handle.pending. Returns the number of tokens, or, when
// there are none, QUARVEL_END, QUARVEL_ERROR_READ or QUARVEL_MORE.
int read_pending_batch(quarvel_lexer& handle);

// The status at the end of the input, and the position there becomes the last one.
int end_of_tokens(quarvel_lexer& handle, BatchEnd end);

// Forgets the token quarvel_next handed out last, keeping its position.
void forget_last(quarvel_lexer& handle);

// The tokens quarvel_next has taken and not handed out, into `spans` (room for
// pending_most); returns how many. They are handed out from then on.
std::size_t take_pending(quarvel_lexer& handle, TokenSpan* spans, std::size_t most);

// All the tokens quarvel_next has taken and not handed out, for a call that goes on to read the
// rest of the input itself (a listing, a text): moved onto the heap, since such a call may run
// on a small stack, into `spans` with their number in `count` (null and 0 when there are
// none); from then on they are handed out. False, with nothing changed, when there is no
// memory for them.
bool take_all_pending(quarvel_lexer& handle, std::unique_ptr<TokenSpan[]>& spans, std::size_t& count);

// The attributes that quarvel_next_batch_attributes found for the tag `span` it handed out,
// if it did, and it was the last batch; null otherwise.
const TagAttributes* recorded_attributes(quarvel_lexer& handle, const quarvel_span& span);

// Where the lexer stands after such a call read on: the position quarvel_position gives.
inline void keep_lexer_position(quarvel_lexer& handle) {
    handle.offset = handle.lexer->token->offset;
    handle.column = handle.lexer->token->column;
}
