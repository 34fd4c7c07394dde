#include "listing/record_writer.h"

#include <charconv>

void put_line_number(OutputSink& sink, std::int64_t line, bool verbose_layout) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits - 1, line).ptr;
    if (!verbose_layout) *end++ = '/';
    sink.put(digits, static_cast<std::size_t>(end - digits));
}

void put_verbose_record(OutputSink& sink, const TokenKind& kind, const char* token, int length) {
    sink.put(kind.is_tag ? "/Tag" : kind.in_comment ? "/Cmt" : "/Txt", 4);
    if (kind.truncated) sink.put("/Trunc", 6);
    if (kind.continued) sink.put("/Cont", 5);
    if (length == 0) {
        sink.put("/NULL\n", 6);
        return;
    }
    if (token[length - 1] == '\n') {
        --length;
        sink.put("+LF", 3);
    }
    sink.put(": '", 3);
    sink.put(token, static_cast<std::size_t>(length));
    sink.put("'\n", 2);
}

void terse_prefix(char prefix[5], const TokenKind& kind, int length, bool ends_in_lf) {
    prefix[0] = prefix[1] = prefix[2] = prefix[3] = '0';
    prefix[4] = ':';
    if (length == 0) return;  // an empty token says nothing of its flags
    prefix[0] = kind.is_tag ? '1' : kind.in_comment ? '3' : '2';
    if (kind.truncated) prefix[1] = '1';
    if (kind.continued) prefix[2] = '1';
    if (ends_in_lf) prefix[3] = '1';
}

void put_terse_record(OutputSink& sink, const char prefix[5], const char* token, int length) {
    sink.put(prefix, 5);
    sink.put(token, static_cast<std::size_t>(length));
    sink.put("\n", 1);
}
