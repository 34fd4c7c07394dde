// SPDX-License-Identifier: MIT
// Opening and closing lexers, and the tokens they hand out.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#include "api/lexer_handle.h"
#include "api/push_input.h"
#include "tokenizer/byte_input.h"
#include "tokenizer/byte_scans.h"
#include "tokenizer/token_mend.h"
#include "tokenizer/xml_file.h"

#include <cerrno>

#include <sys/stat.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#endif

bool descriptor_is_open(int fd) {
#ifdef _WIN32
    return fd >= 0 && _get_osfhandle(fd) != -1;
#else
    return fd >= 0 && fcntl(fd, F_GETFD) != -1;
#endif
}

int input_descriptor(const quarvel_lexer& handle) {
#ifdef _WIN32
    if (handle.stream != nullptr) return _fileno(handle.stream);
#else
    if (handle.stream != nullptr) return fileno(handle.stream);
#endif
    return handle.lexer->source.input.fd;
}

namespace {

#ifdef _WIN32
int open_for_reading(const char* path) { return _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT); }
int close_descriptor(int fd) { return _close(fd); }
bool is_folder(int fd) {
    struct _stat64 status {};
    return _fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFDIR;
}
#else
int open_for_reading(const char* path) {
    int fd;
    do {
        fd = open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);  // a FIFO waits in open() for its writer
    return fd;
}
int close_descriptor(int fd) { return close(fd); }
bool is_folder(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}
#endif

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
    handle->zero_in_place = handle->lexer->source.input.read != nullptr;
    lexer_start(handle->lexer);
    std::memset(handle->token, 0, sizeof handle->token);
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
        return open_with(lexer, [&](quarvel_lexer& handle, ByteInput& input) {
            handle.pending_room = 1;
            handle.stream = stream;
            byte_input_over_stream(input, stream);
        });
    });
}

int quarvel_open_fd(quarvel_lexer** lexer, int fd) {
    return guarded([&] {
        if (null_out(lexer) != QUARVEL_OK) return QUARVEL_ERROR_NULL_ARGUMENT;
        if (!descriptor_is_open(fd)) return QUARVEL_ERROR_BAD_DESCRIPTOR;
        return open_with(lexer, [&](quarvel_lexer&, ByteInput& input) { byte_input_over_descriptor(input, fd); });
    });
}

int quarvel_open_path(quarvel_lexer** lexer, const char* path) {
    return guarded([&] {
        if (null_out(lexer) != QUARVEL_OK || path == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        const int fd = open_for_reading(path);
        if (fd < 0) return QUARVEL_ERROR_OPEN;
        // open() takes a folder for reading on most systems; its every read would then fail.
        if (is_folder(fd)) {
            close_descriptor(fd);
            errno = EISDIR;
            return QUARVEL_ERROR_OPEN;
        }
        const int status =
            open_with(lexer, [&](quarvel_lexer& handle, ByteInput& input) {
                handle.owned_fd = fd;
                byte_input_over_descriptor(input, fd);
            });
        if (status != QUARVEL_OK) {
            close_descriptor(fd);
            errno = ENOMEM;
        }
        return status;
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
        lexer_destroy(lexer->lexer);  // its read-ahead thread ends before the descriptor is closed
        push_input_free(lexer->push);
        if (lexer->owned_fd >= 0) close_descriptor(lexer->owned_fd);
        delete lexer;
        return QUARVEL_OK;
    });
}

namespace {

// Hands out the next pending token, with the zero byte behind its bytes.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline int hand_out_pending(quarvel_lexer& lexer, quarvel_token& token) {
    TokenSpan& next = *lexer.pending_next++;
    lexer.last = &next;
    // Taken whole first: read back right after a store to a part of it, it would wait.
    quarvel_token out{next.bytes, next.length, next.kind, next.flags, next.line};
    if (lexer.zero_in_place) {
        char* const behind = const_cast<char*>(out.bytes) + out.length;
        lexer.replaced = *behind;
        lexer.zeroed_byte = behind;
        *behind = 0;
    } else {
        // 64 bytes may be read behind a batch's token (token_batch.h), and the copy has room
        // for as many. The copy is then the token's bytes, for quarvel_mend too.
        copy_four_blocks(lexer.token, reinterpret_cast<const unsigned char*>(out.bytes), static_cast<int>(out.length));
        lexer.token[out.length] = 0;
        out.bytes = lexer.token;
        next.bytes = lexer.token;
    }
    token = out;
    return QUARVEL_TOKEN;
}

// quarvel_next when no pending token is left: kept out of the way of the common case.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int next_from_new_batch(quarvel_lexer& lexer, quarvel_token& token) {
    const int read = read_pending_batch(lexer);
    if (lexer.pending_end == lexer.pending) {
        lexer.token[0] = 0;
        token = quarvel_token{lexer.token, 0, QUARVEL_TEXT, 0, lexer.lexer->token->line};
        return read;
    }
    return hand_out_pending(lexer, token);
}

}  // namespace

int quarvel_next(quarvel_lexer* lexer, quarvel_token* token) {
    return guarded([&] {
        if (lexer == nullptr || token == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        // The byte behind the last token goes back; the next token's zero byte takes its place.
        *lexer->zeroed_byte = lexer->replaced;
        if (lexer->pending_next == lexer->pending_end) {
            lexer->zeroed_byte = &lexer->spare;
            return next_from_new_batch(*lexer, *token);
        }
        return hand_out_pending(*lexer, *token);
    });
}

int quarvel_mend(quarvel_lexer* lexer) {
    return guarded([&] {
        if (lexer == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        if (lexer->last == nullptr) return 0;
        return static_cast<int>(mend_zero_bytes(const_cast<char*>(lexer->last->bytes), lexer->last->length));
    });
}

int quarvel_errno(const quarvel_lexer* lexer) {
    if (lexer == nullptr) return 0;
    const ByteInput& input = lexer->lexer->source.input;
    if (lexer->write_errno != 0 && (lexer->input_failed_at_write || !input.failed)) return lexer->write_errno;
    return input.failed ? input.read_errno : 0;
}
