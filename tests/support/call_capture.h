// SPDX-License-Identifier: MIT
// call_capture.h - runs a token reader over a byte string and keeps what each call told.
// The bytes go through a temporary file and XML_attach, exactly as the listing reads a file;
// the reader is called until it reports the end of input, or until a call budget is spent.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "program/xml_fgets.h"
#include "tokenizer/xml_file.h"

// Kept apart from token_capture.h, whose Tok is a terser record of the same calls.
namespace model {

// XML_fgets, or a reader with the same contract.
using TokenReader = int (*)(char* buffer, int capacity, XML_FILE* file);

// One call of a reader: its capacity, its result and the token state right after it.
struct Tok {
    int capacity = 0;
    int count = 0;       // what the call returned
    std::string bytes;   // buffer[0 .. count - 1], zero bytes included
    // buffer[count] was 0 (capacity >= 1), or buffer[0] was left alone (capacity <= 0)
    bool terminated = false;
    bool kept_in_bounds = false;  // nothing was written past the buffer (capacity bytes)
    int is_tag = 0;
    int in_comment = 0;
    int truncated = 0;
    int continued = 0;
    int at_eof = 0;
    std::int64_t line = 0;
    int in_tag = 0;

    bool operator==(const Tok& other) const;
    bool operator!=(const Tok& other) const { return !(*this == other); }
};

// The token bytes written so that control bytes and bytes 0x80..0xFF are visible.
std::string escape_bytes(const std::string& bytes);

// One line: count, flags, line number and the escaped bytes.
std::ostream& operator<<(std::ostream& out, const Tok& tok);

// Calls `reader` over `input` until a call reports xml_at_eof or `max_calls` calls are done.
// Call i gets the capacity capacities[i % capacities.size()]; a capacity of 0 or less is
// passed with a buffer whose first byte the call must not write; a capacity above 1 MiB with
// a buffer only as large as the input needs, so that huge capacities can be tried.
std::vector<Tok> read_all(TokenReader reader, const std::string& input,
                          const std::vector<int>& capacities, std::size_t max_calls);

// The listing's way of reading: one capacity for every call, and a budget that a reader
// which makes progress never exhausts.
std::vector<Tok> read_all(TokenReader reader, const std::string& input, int capacity = 4096);

}  // namespace model
