// SPDX-License-Identifier: MIT
// The text of a page through the C interface: into a caller's write function or onto a
// descriptor.
#include <cerrno>
#include <memory>
#include <new>

#include "api/lexer_handle.h"
#include "api/push_input.h"
#include "listing/page_text.h"
#include "listing/text_thread.h"
#include "tokenizer/markup_rules.h"
#include "tokenizer/xml_file.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

int text_into(quarvel_lexer& handle, TextSink sink) {
    if (push_unfinished(handle) || handle.push != nullptr) return QUARVEL_ERROR_BAD_ARGUMENT;
    // Refused once a token was read under other rules.
    if (handle.lexer->rules != rules_html) {
        const int set = quarvel_set_rules(&handle, QUARVEL_RULES_HTML);
        if (set != QUARVEL_OK) return set;
    }
    handle.settings_fixed = true;
    auto* text = new (std::nothrow) PageText(sink);
    if (text == nullptr) return QUARVEL_ERROR_NO_MEMORY;
    put_back_zeroed_byte(handle);
    // The tokens quarvel_next has taken and not handed out come first.
    std::unique_ptr<TokenSpan[]> pending;
    std::size_t pending_count = 0;
    if (!take_all_pending(handle, pending, pending_count)) {
        delete text;
        return QUARVEL_ERROR_NO_MEMORY;
    }
    const bool written = write_page_text(*handle.lexer, handle.buffers, *text, pending.get(), pending_count);
    delete text;
    keep_lexer_position(handle);
    if (!written) return QUARVEL_ERROR_WRITE;
    return XML_read_failed(&handle.lexer->source) ? QUARVEL_ERROR_READ : QUARVEL_OK;
}

// The write function of quarvel_text_fd: every byte onto the descriptor, a write cut short
// or interrupted by a signal taken up again.
int write_descriptor(void* context, const void* bytes, std::size_t size) {
    const int fd = *static_cast<const int*>(context);
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
#ifdef _WIN32
        const int part = size > (1u << 30) ? (1 << 30) : static_cast<int>(size);
        const int wrote = _write(fd, at, static_cast<unsigned>(part));
#else
        const ssize_t wrote = write(fd, at, size);
#endif
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return -1;
        at += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return 0;
}

}  // namespace

int quarvel_text(quarvel_lexer* lexer, quarvel_write_function write, void* context) {
    return guarded([&] {
        if (lexer == nullptr || write == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        return text_into(*lexer, TextSink{write, context});
    });
}

int quarvel_text_fd(quarvel_lexer* lexer, int fd) {
    return guarded([&] {
        if (lexer == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        if (!descriptor_is_open(fd)) return QUARVEL_ERROR_BAD_DESCRIPTOR;
        return text_into(*lexer, TextSink{write_descriptor, &fd});
    });
}
