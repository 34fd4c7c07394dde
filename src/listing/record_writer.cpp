#include "listing/record_writer.h"

#include <charconv>
#include <cstring>

namespace {
char* append(char* at, const char* bytes, std::size_t count) {
    std::memcpy(at, bytes, count);
    return at + count;
}
}  // namespace

char* write_line_number(char* at, std::int64_t line, bool verbose_layout) {
    at = std::to_chars(at, at + 20, line).ptr;
    if (!verbose_layout) *at++ = '/';
    return at;
}

char* write_verbose_record(char* at, const TokenKind& kind, const char* token, int length) {
    at = append(at, kind.is_tag ? "/Tag" : kind.in_comment ? "/Cmt" : "/Txt", 4);
    if (kind.truncated) at = append(at, "/Trunc", 6);
    if (kind.continued) at = append(at, "/Cont", 5);
    if (length == 0) return append(at, "/NULL\n", 6);
    if (token[length - 1] == '\n') {
        --length;
        at = append(at, "+LF", 3);
    }
    at = append(at, ": '", 3);
    at = append(at, token, static_cast<std::size_t>(length));
    return append(at, "'\n", 2);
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

char* write_terse_record(char* at, const char prefix[5], const char* token, int length) {
    at = append(at, prefix, 5);
    at = append(at, token, static_cast<std::size_t>(length));
    *at++ = '\n';
    return at;
}

void put_line_number(OutputSink& sink, std::int64_t line, bool verbose_layout) {
    sink.commit(write_line_number(sink.reserve(OutputSink::record_room), line, verbose_layout));
}

void put_verbose_record(OutputSink& sink, const TokenKind& kind, const char* token, int length) {
    sink.commit(write_verbose_record(sink.reserve(OutputSink::record_room), kind, token, length));
}

void put_terse_record(OutputSink& sink, const char prefix[5], const char* token, int length) {
    sink.commit(write_terse_record(sink.reserve(OutputSink::record_room), prefix, token, length));
}
