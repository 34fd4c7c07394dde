// record_writer.h - the two record layouts.
//
// Terse:   abcd:TOKEN      a = 1 tag, 2 text, 3 comment, 0 empty token; b = 1 cut, continues
//                          in the next record; c = 1 continues the previous record; d = 1 a
//                          line feed ended the token and was removed.
// Verbose: /Kind[/Trunc][/Cont][+LF]: 'TOKEN'   or   /Kind[/Trunc][/Cont]/NULL
//
// Either may be preceded by the input line number: "12/" before a terse record, "12" before
// a verbose one (which starts with a slash itself).
#pragma once
#include <cstdint>

#include "listing/output_sink.h"

struct TokenKind {
    int is_tag;
    int in_comment;
    int truncated;
    int continued;
};

void put_line_number(OutputSink& sink, std::int64_t line, bool verbose_layout);

// Writes the verbose record of the `length` bytes at `token`, which must hold no zero byte.
// A final line feed is not written but shown as "+LF".
void put_verbose_record(OutputSink& sink, const TokenKind& kind, const char* token, int length);

// The five-character terse prefix "abcd:" of a token of `length` bytes; `ends_in_lf` tells
// whether a final line feed was removed from it.
void terse_prefix(char prefix[5], const TokenKind& kind, int length, bool ends_in_lf);

// Writes prefix, token and a line feed.
void put_terse_record(OutputSink& sink, const char prefix[5], const char* token, int length);
