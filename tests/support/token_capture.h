// SPDX-License-Identifier: MIT
// token_capture.h - runs a reader over a byte string and keeps what each call returned.
#pragma once
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "support/scratch_stream.h"
#include "tokenizer/xml_file.h"

// One call of a reader: the bytes it returned and the state it left.
struct Tok {
    std::string bytes;
    char kind;          // 'g' tag, 'm' comment, 't' text (as the listing would tell them)
    std::string flags;  // 'T' truncated, 'C' continued, 'E' end of input, in this order
    std::int64_t line;  // the line the token began on
    bool operator==(const Tok& o) const {
        return bytes == o.bytes && kind == o.kind && flags == o.flags && line == o.line;
    }
};
void PrintTo(const Tok& tok, std::ostream* os);

// The builders sit in an unnamed namespace so that, for the tests' own unnamed namespaces,
// they hide the old POSIX eof(int) that MinGW's <io.h> (included by GoogleTest) declares.
namespace {
inline Tok tag(std::string b, std::int64_t line, std::string flags = "") { return {std::move(b), 'g', std::move(flags), line}; }
inline Tok text(std::string b, std::int64_t line, std::string flags = "") { return {std::move(b), 't', std::move(flags), line}; }
inline Tok cmt(std::string b, std::int64_t line, std::string flags = "") { return {std::move(b), 'm', std::move(flags), line}; }
// The call that reports the end of input; it keeps the kind of the state it ends in.
inline Tok eof(std::int64_t line, char kind = 't', std::string flags = "") { return {"", kind, flags + "E", line}; }
}  // namespace

using TokenReaderFn = int (*)(char* buffer, int capacity, XML_FILE* file);

// A temporary stream holding `bytes`, positioned at its start.
std::FILE* stream_of(const std::string& bytes);

// Calls `reader` with `capacity` until it reports the end of input (that call included) or
// `max_calls` calls were made.
std::vector<Tok> read_all(const std::string& input, int capacity = 4096,
                          TokenReaderFn reader = nullptr, std::size_t max_calls = 1000000);

// Escapes a byte string for failure messages, eliding the middle of long ones.
std::string shown(const std::string& bytes);
