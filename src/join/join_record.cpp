// SPDX-License-Identifier: MIT
#include "join/join_record.h"

#include <cstring>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool starts_with(const char* text, std::size_t length, const char* word, std::size_t word_length) {
    return length >= word_length && std::memcmp(text, word, word_length) == 0;
}

bool read_terse(const char* record, std::size_t length, JoinedToken& token) {
    if (length < 5 || record[4] != ':') return false;
    if (record[0] < '0' || record[0] > '3') return false;
    for (int i = 1; i <= 3; ++i) {
        if (record[i] != '0' && record[i] != '1') return false;
    }
    if (record[0] == '0') {
        // The empty token: its flags carry nothing, so none of them adds a byte; bytes
        // after the colon contradict it.
        if (length != 5) return false;
        token = JoinedToken{record + 5, 0, false};
        return true;
    }
    token = JoinedToken{record + 5, length - 5, record[3] == '1'};
    return true;
}

bool read_verbose(const char* record, std::size_t length, JoinedToken& token) {
    if (!starts_with(record, length, "/Tag", 4) && !starts_with(record, length, "/Txt", 4) &&
        !starts_with(record, length, "/Cmt", 4)) {
        return false;
    }
    std::size_t at = 4;
    if (starts_with(record + at, length - at, "/Trunc", 6)) at += 6;
    if (starts_with(record + at, length - at, "/Cont", 5)) at += 5;
    if (length - at == 5 && std::memcmp(record + at, "/NULL", 5) == 0) {
        token = JoinedToken{record + length, 0, false};
        return true;
    }
    bool line_feed = false;
    if (starts_with(record + at, length - at, "+LF", 3)) {
        line_feed = true;
        at += 3;
    }
    if (!starts_with(record + at, length - at, ": '", 3)) return false;
    at += 3;
    // The closing quote is the record's last byte and cannot be the one that opened it.
    if (length - at < 1 || record[length - 1] != '\'') return false;
    token = JoinedToken{record + at, length - at - 1, line_feed};
    return true;
}

}  // namespace

bool read_record(const char* record, std::size_t length, JoinedToken& token) {
    if (length == 0) return false;
    if (is_digit(record[0])) {
        std::size_t digits = 1;
        while (digits < length && is_digit(record[digits])) ++digits;
        if (digits < length && record[digits] == '/') {
            // A line number: a terse record follows its slash, a verbose one starts with it.
            const char* rest = record + digits;
            const std::size_t rest_length = length - digits;
            if (rest_length > 1 && is_digit(rest[1])) return read_terse(rest + 1, rest_length - 1, token);
            return read_verbose(rest, rest_length, token);
        }
        return read_terse(record, length, token);
    }
    return record[0] == '/' && read_verbose(record, length, token);
}
