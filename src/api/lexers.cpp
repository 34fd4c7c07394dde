// SPDX-License-Identifier: MIT
// Opening and closing lexers, and the tokens they hand out.
#include <cstdlib>
#include <cstring>
#include <new>

#include "api/lexer_handle.h"
#include "api/push_input.h"
#include "tokenizer/byte_input.h"
#include "tokenizer/xml_file.h"

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#endif

bool descriptor_is_open(int fd) {
#ifdef _WIN32
    return fd >= 0 && _get_osfhandle(fd) != -1;
#else
    return fd >= 0 && fcntl(fd, F_GETFD) != -1;
#endif
}

namespace {

// The lexer's read function for a caller's one: the caller's function has C linkage.
std::ptrdiff_t read_through_caller(void* context, unsigned char* into, std::size_t most) {
    auto* handle = static_cast<quarvel_lexer*>(context);
    return handle->read(handle->read_context, into, most);
}

// A new handle with its lexer, its input set up by `set_input`; the status of the attempt.
template <class SetInput>
int open_with(quarvel_lexer** out, SetInput&& set_input) {
    auto* handle = new (std::nothrow) quarvel_lexer;
    if (handle == nullptr) return QUARVEL_ERROR_NO_MEMORY;
    handle->lexer = lexer_create(std::malloc);
    if (handle->lexer == nullptr) {
        delete handle;
        return QUARVEL_ERROR_NO_MEMORY;
    }
    set_input(*handle, handle->lexer->source.input);
    lexer_start(handle->lexer);
    handle->token[0] = 0;
    *out = handle;
    return QUARVEL_OK;
}

// Sets *out to null first, so that a failed open leaves no stale handle behind.
int null_out(quarvel_lexer** out) {
    if (out == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
    *out = nullptr;
    return QUARVEL_OK;
}

}  // namespace

int quarvel_open_stream(quarvel_lexer** lexer, FILE* stream) {
    return guarded([&] {
        if (null_out(lexer) != QUARVEL_OK || stream == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        return open_with(lexer, [&](quarvel_lexer&, ByteInput& input) { byte_input_over_stream(input, stream); });
    });
}

int quarvel_open_fd(quarvel_lexer** lexer, int fd) {
    return guarded([&] {
        if (null_out(lexer) != QUARVEL_OK) return QUARVEL_ERROR_NULL_ARGUMENT;
        if (!descriptor_is_open(fd)) return QUARVEL_ERROR_BAD_DESCRIPTOR;
        return open_with(lexer, [&](quarvel_lexer&, ByteInput& input) { byte_input_over_descriptor(input, fd); });
    });
}

int quarvel_open_function(quarvel_lexer** lexer, quarvel_read_function read, void* context) {
    return guarded([&] {
        if (null_out(lexer) != QUARVEL_OK || read == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        return open_with(lexer, [&](quarvel_lexer& handle, ByteInput& input) {
            handle.read = read;
            handle.read_context = context;
            byte_input_over_function(input, read_through_caller, &handle);
        });
    });
}

int quarvel_open_memory(quarvel_lexer** lexer, const void* bytes, size_t size) {
    return guarded([&] {
        if (null_out(lexer) != QUARVEL_OK || (bytes == nullptr && size > 0)) return QUARVEL_ERROR_NULL_ARGUMENT;
        return open_with(lexer, [&](quarvel_lexer&, ByteInput& input) { byte_input_over_memory(input, bytes, size); });
    });
}

void quarvel_close(quarvel_lexer* lexer) {
    guarded([&] {
        if (lexer == nullptr) return QUARVEL_OK;
        lexer_destroy(lexer->lexer);
        push_input_free(lexer->push);
        delete lexer;
        return QUARVEL_OK;
    });
}

int quarvel_next(quarvel_lexer* lexer, quarvel_token* token) {
    return guarded([&] {
        if (lexer == nullptr || token == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        if (push_wants_more(*lexer)) return push_more(*lexer, token);
        const int length = lexer_next_token(lexer->lexer, lexer->token, listing_token_capacity);
        const TokenState& state = lexer->lexer->token;
        if (length < 0 || length >= listing_token_capacity) return QUARVEL_ERROR_INTERNAL;
        lexer->length = state.at_eof ? 0 : length;
        token->bytes = lexer->token;
        token->length = static_cast<size_t>(lexer->length);
        token->line = state.line;
        if (state.at_eof) {
            lexer->token[0] = 0;
            token->kind = QUARVEL_TEXT;
            token->flags = 0;
            return XML_read_failed(&lexer->lexer->source) ? QUARVEL_ERROR_READ : QUARVEL_END;
        }
        token->kind = state.is_tag ? QUARVEL_TAG : state.in_comment ? QUARVEL_COMMENT : QUARVEL_TEXT;
        token->flags = (state.truncated ? QUARVEL_TRUNCATED : 0u) | (state.continued ? QUARVEL_CONTINUED : 0u) |
                       (length > 0 && lexer->token[length - 1] == '\n' ? QUARVEL_LINE_FEED : 0u);
        return QUARVEL_TOKEN;
    });
}

int quarvel_mend(quarvel_lexer* lexer) {
    return guarded([&] {
        if (lexer == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        int mended = 0;
        for (int i = 0; i < lexer->length; ++i) {
            if (lexer->token[i] != 0) continue;
            lexer->token[i] = ' ';
            ++mended;
        }
        return mended;
    });
}
