// SPDX-License-Identifier: MIT
#include "text/text_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Writes text to standard output, with the current input's name before each line if one was given.
// begin_input sets up the prefix before an input's blocks reach write, which passes them to put;
// put keeps the first error and refuses everything after it, and flush reports it. The buffer must
// be set before anything else is done with stdout.
TextOutput::TextOutput() {
    // The library hands its text over in blocks of 64 KB; as large a buffer under them.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
}

void TextOutput::begin_input(const char* name) {
    prefixed_ = name != nullptr;
    at_line_start_ = true;
    prefix_.clear();
    if (name == nullptr) return;
    // Escaping keeps the prefix on one line with a single tab, its end; doubling the backslash
    // tells a real tab from a backslash followed by t.
    for (const char* c = name; *c != 0; ++c) {
        switch (*c) {
        case '\\': prefix_ += "\\\\"; break;
        case '\t': prefix_ += "\\t"; break;
        case '\n': prefix_ += "\\n"; break;
        case '\r': prefix_ += "\\r"; break;
        default: prefix_ += *c;
        }
    }
    prefix_ += '\t';
}

bool TextOutput::put(const char* bytes, std::size_t n) {
    if (error_ != 0) return false;
    if (std::fwrite(bytes, 1, n, stdout) == n) return true;
    error_ = errno != 0 ? errno : EIO;
    return false;
}

int TextOutput::write(void* context, const void* bytes, std::size_t size) {
    auto& out = *static_cast<TextOutput*>(context);
    const char* at = static_cast<const char*>(bytes);
    if (!out.prefixed_) return out.put(at, size) ? 0 : -1;
    // The text's lines always end in a line feed, so a name begins every line.
    while (size > 0) {
        if (out.at_line_start_ && !out.put(out.prefix_.data(), out.prefix_.size())) return -1;
        const void* end = std::memchr(at, '\n', size);
        const std::size_t line = end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - at) + 1 : size;
        if (!out.put(at, line)) return -1;
        // A line may span two calls: `ab` then `c` and a line feed gets one prefix.
        out.at_line_start_ = end != nullptr;
        at += line;
        size -= line;
    }
    return 0;
}

bool TextOutput::flush() {
    if (error_ == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout))) error_ = errno != 0 ? errno : EIO;
    errno = error_;
    return error_ == 0;
}
