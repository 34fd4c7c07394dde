// SPDX-License-Identifier: MIT
// A whole input listed into a caller's stream or descriptor.
#include <cerrno>
#include <cstdio>

#include "api/lexer_handle.h"
#include "api/push_input.h"
#include "tokenizer/xml_file.h"

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
#else
#include <stdio.h>
#include <unistd.h>
#endif

namespace {

int list_into(quarvel_lexer& handle, std::FILE* out, unsigned layout, const char* input_name,
                 std::FILE* messages) {
    put_back_zeroed_byte(handle);
    handle.settings_fixed = true;
    ListingOptions options;
    options.verbose = (layout & QUARVEL_VERBOSE) != 0;
    options.number_lines = (layout & QUARVEL_NUMBERED) != 0;
    options.threads = handle.lexer->source.input.threads_allowed;  // quarvel_set_threads
    // The tokens quarvel_next has taken and not handed out come first.
    TokenSpan pending[quarvel_lexer::pending_most];
    const std::size_t pending_count = take_pending(handle, pending, quarvel_lexer::pending_most);
    handle.pending_end = handle.pending_next = handle.pending;
    const ListingEnd end = write_listing(*handle.lexer, out, options, input_name ? input_name : "-",
                                         messages ? messages : stderr, pending, pending_count);
    handle.offset = handle.lexer->token->offset;
    handle.column = handle.lexer->token->column;
    const bool flushed = std::fflush(out) == 0;
    if (end == ListingEnd::write_failed || !flushed) return QUARVEL_ERROR_WRITE;
    if (end != ListingEnd::complete) return QUARVEL_ERROR_INTERNAL;
    return XML_read_failed(&handle.lexer->source) ? QUARVEL_ERROR_READ : QUARVEL_OK;
}

#ifdef _WIN32
int duplicate(int fd) { return _dup(fd); }
std::FILE* stream_over(int fd) { return _fdopen(fd, "w"); }
void close_descriptor(int fd) { _close(fd); }
#else
int duplicate(int fd) { return dup(fd); }
std::FILE* stream_over(int fd) { return fdopen(fd, "w"); }
void close_descriptor(int fd) { close(fd); }
#endif

}  // namespace

int quarvel_list(quarvel_lexer* lexer, FILE* out, unsigned layout, const char* input_name, FILE* messages) {
    return guarded([&] {
        if (lexer == nullptr || out == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        if ((layout & ~QUARVEL_LAYOUT_BITS) != 0 || push_unfinished(*lexer)) return QUARVEL_ERROR_BAD_ARGUMENT;
        return list_into(*lexer, out, layout, input_name, messages);
    });
}

int quarvel_list_fd(quarvel_lexer* lexer, int fd, unsigned layout, const char* input_name, FILE* messages) {
    return guarded([&] {
        if (lexer == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        if ((layout & ~QUARVEL_LAYOUT_BITS) != 0 || push_unfinished(*lexer)) return QUARVEL_ERROR_BAD_ARGUMENT;
        if (!descriptor_is_open(fd)) return QUARVEL_ERROR_BAD_DESCRIPTOR;
        // A stream of our own over a duplicate: closing it leaves the caller's descriptor open.
        const int copy = duplicate(fd);
        if (copy < 0) return QUARVEL_ERROR_WRITE;
        std::FILE* out = stream_over(copy);
        if (out == nullptr) {
            // A descriptor not open for writing is refused here (EINVAL), before any write.
            const int error = errno;
            close_descriptor(copy);
            return error == ENOMEM ? QUARVEL_ERROR_NO_MEMORY : QUARVEL_ERROR_WRITE;
        }
        // The listing hands its records over in large blocks already.
        std::setvbuf(out, nullptr, _IONBF, 0);
        const int status = list_into(*lexer, out, layout, input_name, messages);
        const bool closed = std::fclose(out) == 0;
        return status == QUARVEL_OK && !closed ? QUARVEL_ERROR_WRITE : status;
    });
}
