// SPDX-License-Identifier: MIT
// record_writer.h - the two record layouts.
//
// Terse:   abcd:TOKEN      a = 1 tag, 2 text, 3 comment, 0 empty token; b = 1 cut, continues
//                          in the next record; c = 1 continues the previous record; d = 1 a
//                          line feed ended the token and was removed.
// Verbose: /Kind[/Trunc][/Cont][+LF]: 'TOKEN'   or   /Kind[/Trunc][/Cont]/NULL
//
// Either may be preceded by the input line number: "12/" before a terse record, "12" before
// a verbose one (which starts with a slash itself).
//
// The write_* functions build a piece at `at` and return where it ends; the put_* ones do
// the same into an OutputSink.
#pragma once
#include <cstdint>
#include <cstring>

#include "listing/output_sink.h"
#include "tokenizer/byte_scans.h"
#include "tokenizer/token.h"
#include "tokenizer/token_mend.h"

// A record shows a token's kind (token_text, token_tag or token_comment) and, of its flags
// (token.h), whether it is cut and whether it continues the one before; whether a line feed
// ended it, each writer tells from the bytes it writes.

// At most 21 bytes.
char* write_line_number(char* at, std::int64_t line, bool verbose_layout);

// The decimal digits of a line number, carried along from record to record: a listing of
// many lines counts up in the digits instead of converting every number anew.
struct LineDigits {
    char digits[24];  // the number's digits, then room
    int length;       // how many of them there are
    void set(std::int64_t line);
    void increment() {
        int i = length - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
            return;
        }
        // 9...9 + 1: one digit more
        digits[0] = '1';
        digits[length] = '0';
        ++length;
    }
};

// The same line number piece as write_line_number, from carried digits. Writes 24 bytes
// (the caller has the room) and returns where the piece ends.
inline char* write_line_digits(char* at, const LineDigits& line, bool verbose_layout) {
    std::memcpy(at, line.digits, sizeof line.digits);
    at += line.length;
    if (!verbose_layout) *at++ = '/';
    return at;
}

// The verbose record of the `length` bytes at `token`, which must hold no zero byte. A final
// line feed is not written but shown as "+LF". At most length + 24 bytes.
char* write_verbose_record(char* at, int kind, unsigned flags, const char* token, int length);

// The five-character terse prefix "abcd:" of a token of `length` bytes; `ends_in_lf` tells
// whether a final line feed was removed from it.
void terse_prefix(char prefix[5], int kind, unsigned flags, int length, bool ends_in_lf);

// What a record of a non-empty token holds around the token's bytes (without its final line
// feed), in one layout and for one kind: worked out once by the writers above, then copied
// whole, 32 and 4 bytes at a time, for every record of that shape.
// 64 bytes, so that finding one in a table of them is a shift.
struct alignas(64) RecordFrame {
    char head[32];  // the longest verbose head, "/Tag/Trunc/Cont+LF: '", is 21 bytes
    int head_length;
    char tail[4];
    int tail_length;
};
RecordFrame record_frame(bool verbose_layout, int kind, unsigned flags);

// Prefix, token and a line feed: length + 6 bytes.
char* write_terse_record(char* at, const char prefix[5], const char* token, int length);

void put_line_number(OutputSink& sink, std::int64_t line, bool verbose_layout);
void put_verbose_record(OutputSink& sink, int kind, unsigned flags, const char* token, int length);
void put_terse_record(OutputSink& sink, const char prefix[5], const char* token, int length);

// The record of a token that may hold zero bytes, or a CR or LF before its last byte: the one
// writer of such records, for the listing and for quarvel_record. `span` tells the token's
// kind, flags, line and length; its bytes are `token`, a copy of the writer's own, which is
// mended in place first (and scanned in whole 16-byte blocks, which may reach 15 bytes past
// its end): its zero bytes become blanks, and in the terse layout, which is one output line, so do
// its inner CRs and LFs. `out` is where the record goes (reserve and commit, as OutputSink
// has them); `mends` hears of each mending as it happens,
//   void zero_bytes();              // the token held zero bytes; nothing of the record is out yet
//   void line_end(unsigned char c); // each inner CR or LF, behind the record's line number
// so that a listing's report of it lands between the records where it belongs.
template <class Out, class Mends>
void put_mended_record(Out& out, const TokenSpan& span, bool numbered, bool verbose_layout, char* token, Mends& mends) {
    int length = static_cast<int>(span.length);
    if (mend_zero_bytes(token, static_cast<std::size_t>(length)) != 0) mends.zero_bytes();
    char* at = out.reserve(OutputSink::record_room);
    if (numbered) at = write_line_number(at, span.line, verbose_layout);
    if (verbose_layout) {
        out.commit(write_verbose_record(at, span.kind, span.flags, token, length));
        return;
    }
    const bool ends_in_lf = length > 0 && token[length - 1] == '\n';
    char prefix[5];
    terse_prefix(prefix, span.kind, span.flags, length, ends_in_lf);
    if (ends_in_lf) --length;
    // With the zero bytes gone, the first stop of the scan is the first inner line end.
    const int first = first_line_end_or_zero(token, length);
    if (first < length) {
        // What is said of them comes after the line number and before the rest of the record.
        out.commit(at);
        for (int i = first; i < length; ++i) {
            const auto c = static_cast<unsigned char>(token[i]);
            if (c != '\n' && c != '\r') continue;
            mends.line_end(c);
            token[i] = ' ';
        }
        at = out.reserve(OutputSink::record_room);
    }
    out.commit(write_terse_record(at, prefix, token, length));
}
