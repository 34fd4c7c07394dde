// SPDX-License-Identifier: MIT
#include "listing/record_writer.h"

#include <charconv>
#include <cstring>

namespace {
// Builds listing records as raw bytes in a terse and a verbose layout. Each writer appends at a
// cursor and returns the new end, so a line number, a prefix and a token chain without a
// terminating zero. The put_ functions run the same writers between a sink's reserve and commit.
// record_frame runs them once on a marker byte and cuts the result around it, so frames copied in
// bulk agree with records written piece by piece. The caller provides the room; no writer is told
// how much there is.
char* append(char* at, const char* bytes, std::size_t count) {
    std::memcpy(at, bytes, count);
    return at + count;
}
}  // namespace

char* write_line_number(char* at, std::int64_t line, bool verbose_layout) {
    // Twenty characters hold any 64-bit value, sign included, so the conversion cannot fail and
    // its error code goes unread.
    at = std::to_chars(at, at + 20, line).ptr;
    if (!verbose_layout) *at++ = '/';
    return at;
}

void LineDigits::set(std::int64_t line) {
    length = static_cast<int>(std::to_chars(digits, digits + 20, line).ptr - digits);
    // write_line_digits copies all 24 bytes whatever the length, so those behind the number need a
    // value too.
    std::memset(digits + length, 0, sizeof digits - static_cast<std::size_t>(length));
}

char* write_verbose_record(char* at, int kind, unsigned flags, const char* token, int length) {
    at = append(at, kind == token_tag ? "/Tag" : kind == token_comment ? "/Cmt" : "/Txt", 4);
    if (flags & token_truncated) at = append(at, "/Trunc", 6);
    if (flags & token_continued) at = append(at, "/Cont", 5);
    // The flags are already out: an empty cut tag reads /Tag/Trunc/NULL. Returning here also keeps
    // the next test from reading token[-1].
    if (length == 0) return append(at, "/NULL\n", 6);
    // A lone line feed drops to length 0 here and gives /Txt+LF: '' rather than /NULL.
    if (token[length - 1] == '\n') {
        --length;
        at = append(at, "+LF", 3);
    }
    at = append(at, ": '", 3);
    at = append(at, token, static_cast<std::size_t>(length));
    return append(at, "'\n", 2);
}

namespace {
// "abcd" for every combination of the flags, indexed by tag | comment << 1 | cut << 2 |
// continued << 3 | line feed << 4: the kind, then the flags, then whether a line feed ended it.
struct PrefixTable {
    char digits[32][4];
    constexpr PrefixTable() : digits() {
        for (int i = 0; i < 32; ++i) {
            digits[i][0] = (i & 1) ? '1' : (i & 2) ? '3' : '2';
            digits[i][1] = (i & 4) ? '1' : '0';
            digits[i][2] = (i & 8) ? '1' : '0';
            digits[i][3] = (i & 16) ? '1' : '0';
        }
    }
};
constexpr PrefixTable prefix_table;
}  // namespace

static_assert(token_tag == 1 && token_comment == 2 && token_truncated == 1 && token_continued == 2,
              "a kind and its flags index the prefix table as they are");

void terse_prefix(char prefix[5], int kind, unsigned flags, int length, bool ends_in_lf) {
    // A cut tag that ended in a line feed gives 1 + 4 + 16 = 21, whose entry is "1101". The masks
    // keep the index below 32.
    const unsigned index = (static_cast<unsigned>(kind) & 3u) | (flags & (token_truncated | token_continued)) << 2 |
                           unsigned{ends_in_lf} << 4;
    // An empty token shows none of its flags. The length still counts a final line feed, so a lone
    // one is not empty.
    std::memcpy(prefix, length == 0 ? "0000" : prefix_table.digits[index], 4);
    prefix[4] = ':';
}

// Copies the token as it is: the caller has already taken a final line feed off the length, or the
// record would break in two.
char* write_terse_record(char* at, const char prefix[5], const char* token, int length) {
    at = append(at, prefix, 5);
    at = append(at, token, static_cast<std::size_t>(length));
    *at++ = '\n';
    return at;
}

void put_line_number(OutputSink& sink, std::int64_t line, bool verbose_layout) {
    sink.commit(write_line_number(sink.reserve(OutputSink::record_room), line, verbose_layout));
}

void put_verbose_record(OutputSink& sink, int kind, unsigned flags, const char* token, int length) {
    sink.commit(write_verbose_record(sink.reserve(OutputSink::record_room), kind, flags, token, length));
}

void put_terse_record(OutputSink& sink, const char prefix[5], const char* token, int length) {
    sink.commit(write_terse_record(sink.reserve(OutputSink::record_room), prefix, token, length));
}

RecordFrame record_frame(bool verbose_layout, int kind, unsigned flags) {
    // The record of a one-byte token, split around that byte.
    const bool ends_in_lf = (flags & token_line_feed) != 0;
    const char token[2] = {'\x01', '\n'};
    const int length = ends_in_lf ? 2 : 1;
    char record[64];
    char* end;
    if (verbose_layout) {
        end = write_verbose_record(record, kind, flags, token, length);
    } else {
        char prefix[5];
        terse_prefix(prefix, kind, flags, length, ends_in_lf);
        // Length 1 leaves out the line feed, which this writer would copy; the verbose one strips
        // it itself.
        end = write_terse_record(record, prefix, token, 1);
    }
    // Neither layout writes a byte 1 of its own, so the first one found is the token's place.
    // Verbose text with a line feed splits into a head of 10 bytes and a tail of 2.
    const char* mark = static_cast<const char*>(std::memchr(record, '\x01', static_cast<std::size_t>(end - record)));
    RecordFrame frame{};
    frame.head_length = static_cast<int>(mark - record);
    std::memcpy(frame.head, record, static_cast<std::size_t>(frame.head_length));
    frame.tail_length = static_cast<int>(end - mark - 1);
    std::memcpy(frame.tail, mark + 1, static_cast<std::size_t>(frame.tail_length));
    return frame;
}
