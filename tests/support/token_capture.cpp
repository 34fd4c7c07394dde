// SPDX-License-Identifier: MIT
#include "support/token_capture.h"

#include <cstdlib>
#include <vector>

#include "program/token_state.h"
#include "program/xml_fgets.h"

// Feeds a byte string to a token reader through a temporary stream and records each call as a
// token, with helpers that print tokens legibly in failure messages. The reader reports through
// run-wide state, so each call's flags are copied before the next call overwrites them.
std::string shown(const std::string& bytes) {
    std::string out;
    auto add = [&out](unsigned char c) {
        static const char hex[] = "0123456789ABCDEF";
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else if (c < 0x20 || c >= 0x7F) out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
        else out += static_cast<char>(c);
    };
    if (bytes.size() <= 80) {
        for (unsigned char c : bytes) add(c);
    } else {
        for (std::size_t i = 0; i < 30; ++i) add(static_cast<unsigned char>(bytes[i]));
        out += "...(" + std::to_string(bytes.size()) + " bytes)...";
        // Past 80 bytes the two 30-byte ends cannot overlap; 100 bytes lose their middle 40.
        for (std::size_t i = bytes.size() - 30; i < bytes.size(); ++i) add(static_cast<unsigned char>(bytes[i]));
    }
    return "\"" + out + "\"";
}

void PrintTo(const Tok& tok, std::ostream* os) {
    *os << tok.kind << shown(tok.bytes) << " [" << tok.flags << "] line " << tok.line;
}

// Aborts on failure, so callers never get null.
std::FILE* stream_of(const std::string& bytes) {
    std::FILE* f = temporary_stream();
    if (f == nullptr) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::rewind(f);
    return f;
}

std::vector<Tok> read_all(const std::string& input, int capacity, TokenReaderFn reader,
                          std::size_t max_calls) {
    if (reader == nullptr) reader = XML_fgets;
    XML_FILE* file = XML_attach(stream_of(input));
    // A capacity of 0 or less still gets one byte, keeping the pointer valid.
    std::vector<char> buffer(capacity > 0 ? static_cast<std::size_t>(capacity) + 1 : 1);
    std::vector<Tok> got;
    for (std::size_t call = 0; call < max_calls; ++call) {
        const int n = reader(buffer.data(), capacity, file);
        // The length comes from the result, so zero bytes survive; a negative result gives an
        // empty token.
        Tok tok{std::string(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0),
                xml_is_tag ? 'g' : xml_in_comment ? 'm' : 't', "", xml_line};
        if (xml_truncated) tok.flags += 'T';
        if (xml_continued) tok.flags += 'C';
        if (xml_at_eof) tok.flags += 'E';
        got.push_back(tok);
        // Tested after the push, so the end-of-input call is recorded too.
        if (xml_at_eof) break;
    }
    XML_release(file);
    return got;
}
