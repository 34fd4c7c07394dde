// SPDX-License-Identifier: MIT
// A whole input listed into a caller's stream or descriptor.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

#include "api/lexer_handle.h"
#include "api/push_input.h"
#include "common/file_access.h"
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
    handle.write_errno = 0;
    // The tokens quarvel_next has taken and not handed out come first.
    std::unique_ptr<TokenSpan[]> pending;
    std::size_t pending_count = 0;
    if (!take_all_pending(handle, pending, pending_count)) return QUARVEL_ERROR_NO_MEMORY;
    int write_errno = 0;
    const ListingEnd end = write_listing(*handle.lexer, out, options, input_name ? input_name : "-",
                                         messages ? messages : stderr, pending.get(), pending_count, &write_errno);
    keep_lexer_position(handle);
    const bool flushed = std::fflush(out) == 0;
    if (!flushed && end != ListingEnd::write_failed) write_errno = errno;
    if (end == ListingEnd::write_failed || !flushed) {
        note_write_failure(handle, write_errno);
        return QUARVEL_ERROR_WRITE;
    }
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

// Lists into a stream of the call's own and closes it; a failed close is a failed write.
int list_and_close(quarvel_lexer& handle, std::FILE* out, unsigned layout, const char* input_name,
                   std::FILE* messages) {
    int status = list_into(handle, out, layout, input_name, messages);
    if (std::fclose(out) != 0 && status == QUARVEL_OK) {
        note_write_failure(handle, errno);
        status = QUARVEL_ERROR_WRITE;
    }
    return status;
}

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
        return list_and_close(*lexer, out, layout, input_name, messages);
    });
}

int quarvel_list_path(quarvel_lexer* lexer, const char* path, unsigned layout, const char* input_name,
                      FILE* messages) {
    return guarded([&] {
        if (lexer == nullptr || path == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        if ((layout & ~QUARVEL_LAYOUT_BITS) != 0 || push_unfinished(*lexer)) return QUARVEL_ERROR_BAD_ARGUMENT;
        // Made anew, the output would leave the input's bytes be; but a listing of its own
        // input is no listing a caller means, and the program's way of allowing it (the old
        // file deleted while it is read) is not the library's to take.
        const int input = input_descriptor(*lexer);
        if (input >= 0 && names_open_file(path, input)) return QUARVEL_ERROR_BAD_ARGUMENT;
        // In text mode, as the program writes its output (on Windows, CR LF line ends).
        std::FILE* out = create_output_file(path, "w", nullptr);
        if (out == nullptr) {
            note_write_failure(*lexer, errno);
            return QUARVEL_ERROR_OPEN;
        }
        std::setvbuf(out, nullptr, _IONBF, 0);  // as for quarvel_list_fd
        return list_and_close(*lexer, out, layout, input_name, messages);
    });
}
