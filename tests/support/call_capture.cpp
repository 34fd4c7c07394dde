// SPDX-License-Identifier: MIT
#include "support/call_capture.h"

#include "support/scratch_stream.h"

#include <cstdio>
#include <vector>

#include "program/token_state.h"

namespace model {

namespace {

// Bytes behind the capacity (and the buffer used for a capacity of 0 or less) that a call
// must leave as they were.
constexpr std::size_t guard_bytes = 16;
constexpr char fill_byte = static_cast<char>(0xA5);

// Capacities above this get a buffer only as large as the input can need: each stored byte
// comes from one input byte, and the fast reader copies plain runs in 16-byte blocks, which
// may write up to 31 bytes behind the last one it stores (inside the capacity, as its
// contract allows). A reader that keeps to that writes no further.
constexpr int largest_real_buffer = 1 << 20;
constexpr std::size_t block_copy_room = 32;

// A stream positioned at the start of `input`, or null when no temporary file can be had.
std::FILE* stream_of(const std::string& input) {
    std::FILE* stream = temporary_stream();
    if (stream == nullptr) return nullptr;
    if (!input.empty() && std::fwrite(input.data(), 1, input.size(), stream) != input.size()) {
        std::fclose(stream);
        return nullptr;
    }
    std::rewind(stream);
    return stream;
}

Tok one_call(TokenReader reader, int capacity, std::size_t input_size, XML_FILE* file) {
    std::size_t room = 0;
    if (capacity > largest_real_buffer) {
        room = input_size + 1 + block_copy_room;
    } else if (capacity > 0) {
        room = static_cast<std::size_t>(capacity);
    }
    std::vector<char> buffer(room + guard_bytes, fill_byte);
    Tok tok;
    tok.capacity = capacity;
    tok.count = reader(buffer.data(), capacity, file);
    if (tok.count >= 0 && static_cast<std::size_t>(tok.count) < buffer.size()) {
        tok.bytes.assign(buffer.data(), static_cast<std::size_t>(tok.count));
        tok.terminated = capacity >= 1 ? buffer[static_cast<std::size_t>(tok.count)] == 0
                                       : buffer[0] == fill_byte;
    }
    tok.kept_in_bounds = true;
    for (std::size_t i = room; i < buffer.size(); ++i) {
        if (buffer[i] != fill_byte) tok.kept_in_bounds = false;
    }
    tok.is_tag = xml_is_tag;
    tok.in_comment = xml_in_comment;
    tok.truncated = xml_truncated;
    tok.continued = xml_continued;
    tok.at_eof = xml_at_eof;
    tok.line = xml_line;
    tok.in_tag = xml_in_tag;
    return tok;
}

}  // namespace

bool Tok::operator==(const Tok& other) const {
    return capacity == other.capacity && count == other.count && bytes == other.bytes &&
           terminated == other.terminated && kept_in_bounds == other.kept_in_bounds &&
           is_tag == other.is_tag && in_comment == other.in_comment &&
           truncated == other.truncated && continued == other.continued &&
           at_eof == other.at_eof && line == other.line && in_tag == other.in_tag;
}

std::string escape_bytes(const std::string& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\f': out += "\\f"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (b >= 0x20 && b < 0x7F) {
                out += c;
            } else {
                out += "\\x";
                out += hex[b >> 4];
                out += hex[b & 0x0F];
            }
        }
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const Tok& tok) {
    out << "cap=" << tok.capacity << " n=" << tok.count << " tag=" << tok.is_tag
        << " comment=" << tok.in_comment << " trunc=" << tok.truncated
        << " cont=" << tok.continued << " eof=" << tok.at_eof << " line=" << tok.line
        << " in_tag=" << tok.in_tag;
    if (!tok.terminated) out << " NOT-TERMINATED";
    if (!tok.kept_in_bounds) out << " WROTE-PAST-CAPACITY";
    return out << " \"" << escape_bytes(tok.bytes) << '"';
}

std::vector<Tok> read_all(TokenReader reader, const std::string& input,
                          const std::vector<int>& capacities, std::size_t max_calls) {
    std::vector<Tok> calls;
    if (capacities.empty()) return calls;
    std::FILE* stream = stream_of(input);
    if (stream == nullptr) return calls;
    // XML_attach leaves the end-of-input flag alone; clear what an earlier run left in it, so
    // that a first call that reads nothing does not look like the end.
    xml_at_eof = 0;
    XML_FILE* file = XML_attach(stream);
    if (file == nullptr) return calls;
    for (std::size_t i = 0; i < max_calls; ++i) {
        calls.push_back(one_call(reader, capacities[i % capacities.size()], input.size(), file));
        if (calls.back().at_eof == 1) break;
    }
    XML_release(file);
    return calls;
}

std::vector<Tok> read_all(TokenReader reader, const std::string& input, int capacity) {
    // Every call takes at least one byte, except an empty continuation after a cut and the
    // final call at the end of input.
    return read_all(reader, input, std::vector<int>{capacity}, 2 * input.size() + 8);
}

}  // namespace model
