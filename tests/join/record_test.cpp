// SPDX-License-Identifier: MIT
// One record in, the bytes it gives back to the document out (or no record at all).
#include <gtest/gtest.h>

#include <string>

#include "join/join_record.h"

namespace {

struct RecordCase {
    const char* label;
    std::string record;
    bool is_record;
    std::string bytes;  // what the document gets: the token, then its line feed if any
};

std::string joined(const JoinedToken& token) {
    return std::string(token.bytes, token.length) + (token.line_feed ? "\n" : "");
}

// The expectations do not stop the test, so one run shows every failing row. The token starts as
// the nine bytes of `untouched`, and a rejected record must leave it so; a line feed flag set on
// the way would show too, as an extra byte.
void check(const RecordCase& c) {
    JoinedToken token;
    token.bytes = "untouched";
    token.length = 9;
    const bool got = read_record(c.record.data(), c.record.size(), token);
    EXPECT_EQ(got, c.is_record) << c.label << ": " << c.record;
    // Rows that expect no record have only an empty filler in `bytes`, so there is nothing to
    // compare for them.
    if (got && c.is_record) {
        EXPECT_EQ(joined(token), c.bytes) << c.label << ": " << c.record;
    }
    if (!got) {
        EXPECT_EQ(joined(token), "untouched") << c.label << ": a rejected record changed the token";
    }
}

// The form is four digits, a colon and the token's bytes up to the end. The first digit is the
// kind, 0 to 3; the others are flags, each 0 or 1. Only the last flag changes the bytes:
// `2001:abc` gives `abc` and a line feed. Kind 0 is the empty token: `0111:` gives nothing in
// spite of its flags, and bytes after its colon make it no record.
const RecordCase terse_cases[] = {
    {"tag", "1000:<p>", true, "<p>"},
    {"text", "2000:Hello, world!", true, "Hello, world!"},
    {"comment", "3000:<!-- x -->", true, "<!-- x -->"},
    {"line feed alone", "2001:", true, "\n"},
    {"text and line feed", "2001:abc", true, "abc\n"},
    {"cut", "1100:<a b", true, "<a b"},
    {"continued", "1010:c>", true, "c>"},
    {"cut and continued", "2110:mid", true, "mid"},
    {"cut with line feed", "3101:<!--c", true, "<!--c\n"},
    {"every flag", "3111:x", true, "x\n"},
    {"empty token", "0000:", true, ""},
    {"empty token ignores its flags", "0111:", true, ""},
    {"text kind with no bytes", "2000:", true, ""},
    {"separators inside", "2000:1000: '/Tag'", true, "1000: '/Tag'"},
    {"bytes are bytes", "2000:\x01\x7f\x80\xfe\xff\t\f\r", true, "\x01\x7f\x80\xfe\xff\t\f\r"},
    {"empty token with bytes", "0000:x", false, ""},
    {"kind 4", "4000:x", false, ""},
    {"flag 2 in b", "1200:x", false, ""},
    {"flag 2 in c", "1020:x", false, ""},
    {"flag 2 in d", "1002:x", false, ""},
    {"letter flag", "1a00:x", false, ""},
    {"three flags", "100:x", false, ""},
    {"no colon", "1000", false, ""},
    {"other separator", "1000;x", false, ""},
    {"empty line", "", false, ""},
    {"blank first", " 1000:x", false, ""},
};

// What follows the leading digits decides: in `1000/1000:x` the first `1000` is the number,
// because a slash comes next and not a colon. The number's value plays no part, so thirty digits,
// more than a 64-bit integer holds, are accepted.
const RecordCase numbered_terse_cases[] = {
    {"numbered tag", "12/1000:<p>", true, "<p>"},
    {"numbered line feed", "1/2001:", true, "\n"},
    {"numbered empty token", "007/0000:", true, ""},
    {"number like a prefix", "1000/1000:x", true, "x"},
    {"numbered, no bytes", "12/1000:", true, ""},
    {"long number", "123456789012345678901234567890/2000:x", true, "x"},
    {"number only", "12/", false, ""},
    {"number without slash", "12", false, ""},
    {"numbered bad kind", "12/4000:x", false, ""},
    {"number with colon", "12:1000:x", false, ""},
    {"slash without number", "/1000:x", false, ""},
    {"blank before slash", "12 /1000:x", false, ""},
    {"two numbers", "1/2/1000:x", false, ""},
};

// The closing quote is the record's last byte, not the next quote found: `'it's'` gives `it's`,
// and four quotes give two. A lone quote cannot be both opening and closing. Trunc, Cont and +LF
// are optional but keep that order, each at most once. NULL takes the place of the quoted bytes,
// ends the record and does not go with +LF.
const RecordCase verbose_cases[] = {
    {"tag", "/Tag: '<p>'", true, "<p>"},
    {"text", "/Txt: 'Hello'", true, "Hello"},
    {"comment", "/Cmt: '<!---->'", true, "<!---->"},
    {"line feed alone", "/Txt+LF: ''", true, "\n"},
    {"text and line feed", "/Txt+LF: 'a b'", true, "a b\n"},
    {"cut with line feed", "/Cmt/Trunc+LF: '<!--c'", true, "<!--c\n"},
    {"continued", "/Cmt/Cont: 'd-->'", true, "d-->"},
    {"cut and continued", "/Tag/Trunc/Cont: 'x'", true, "x"},
    {"empty token", "/Txt/NULL", true, ""},
    {"empty cut and continued token", "/Tag/Trunc/Cont/NULL", true, ""},
    {"no bytes", "/Txt: ''", true, ""},
    {"quote inside", "/Txt: 'it's'", true, "it's"},
    {"quotes only", "/Txt: ''''", true, "''"},
    {"separator inside", "/Txt: 'a: 'b''", true, "a: 'b'"},
    {"separator alone", "/Txt: ': ''", true, ": '"},
    {"header inside", "/Txt+LF: '/Tag: 'x''", true, "/Tag: 'x'\n"},
    {"bytes are bytes", "/Txt: '\x01\x80\xff\r'", true, "\x01\x80\xff\r"},
    {"opening quote only", "/Txt: '", false, ""},
    {"no closing quote", "/Txt: 'abc", false, ""},
    {"bytes after the quote", "/Txt: 'abc' ", false, ""},
    {"no colon", "/Txt 'a'", false, ""},
    {"no blank", "/Txt:'a'", false, ""},
    {"flags out of order", "/Tag/Cont/Trunc: 'x'", false, ""},
    {"flag twice", "/Tag/Trunc/Trunc: 'x'", false, ""},
    {"line feed twice", "/Txt+LF+LF: 'a'", false, ""},
    {"line feed before a flag", "/Txt+LF/Cont: 'a'", false, ""},
    {"empty token with bytes", "/Txt/NULL: 'x'", false, ""},
    {"empty token with line feed", "/Txt+LF/NULL", false, ""},
    {"more after NULL", "/Txt/NULLx", false, ""},
    {"kind in capitals", "/TXT: 'a'", false, ""},
    {"unknown kind", "/Foo: 'a'", false, ""},
    {"kind without slash", "Tag: 'a'", false, ""},
    {"header only", "/Tag", false, ""},
};

// One slash both ends the number and starts the kind, so `12//Tag` is no record.
const RecordCase numbered_verbose_cases[] = {
    {"numbered tag", "12/Tag: '<p>'", true, "<p>"},
    {"numbered line feed", "3/Txt+LF: ''", true, "\n"},
    {"numbered empty token", "9/Txt/NULL", true, ""},
    {"numbered flags", "40/Cmt/Trunc/Cont+LF: '--'", true, "--\n"},
    {"two slashes", "12//Tag: 'x'", false, ""},
    {"numbered header only", "12/Tag", false, ""},
    {"number glued to kind", "12Tag: 'x'", false, ""},
};

TEST(ReadRecord, Terse) {
    for (const auto& c : terse_cases) check(c);
}

TEST(ReadRecord, NumberedTerse) {
    for (const auto& c : numbered_terse_cases) check(c);
}

TEST(ReadRecord, Verbose) {
    for (const auto& c : verbose_cases) check(c);
}

TEST(ReadRecord, NumberedVerbose) {
    for (const auto& c : numbered_verbose_cases) check(c);
}

TEST(ReadRecord, TokenPointsIntoTheRecord) {
    const std::string record = "7/Tag: '<p>'";
    JoinedToken token;
    ASSERT_TRUE(read_record(record.data(), record.size(), token));
    // `7/Tag: '` is 8 bytes, so the token starts at offset 8. It points into the record and is no
    // copy, so the record must outlive it.
    EXPECT_EQ(token.bytes, record.data() + 8);
    EXPECT_EQ(token.length, 3u);
}

TEST(ReadRecord, LooksOnlyAtItsLength) {
    // The bytes after the given length belong to the next line.
    const std::string lines = "2000:ab\n/Txt: 'c'";
    JoinedToken token;
    // `2000:ab` is 7 bytes, its line feed is at offset 7 and the second line starts at 8. That
    // line has 9 bytes; given as 8 it must be rejected, although the quote is there in memory.
    ASSERT_TRUE(read_record(lines.data(), 7, token));
    EXPECT_EQ(std::string(token.bytes, token.length), "ab");
    EXPECT_FALSE(read_record(lines.data() + 8, 8, token));  // the closing quote is cut off
}

}  // namespace
