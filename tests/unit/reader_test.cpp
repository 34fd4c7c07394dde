// SPDX-License-Identifier: MIT
// The token reader's basic cuts: text, tags, line ends, the length limit and odd bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/settings.h"
#include "support/token_capture.h"
#include "program/token_state.h"
#include "program/xml_fgets.h"

namespace {

// Checks how the token reader splits plain input into texts and tags, and what it does to its
// global state along the way. A table of inputs runs through read_all; the tests after it call
// XML_fgets directly to look at the return value, the buffer and the xml_ variables. Those
// variables are shared by all readers, so a test that presets them does so after XML_attach,
// unless the reset done by XML_attach is what it checks.
std::string rep(std::size_t n, char c) { return std::string(n, c); }

struct ReaderCase {
    const char* name;
    std::string input;
    std::vector<Tok> want;
};

// Inputs with a zero byte give std::string their length, since a plain literal would end at the
// zero. Literals are split after \xFF and \x1A because the letters that follow are hex digits and
// would join the escape. The 127 letters put a CR at offset 127 and the byte after it at 128. When
// 4095 bytes fill a token, the reader cuts before it looks at the next byte, so a '<' there leaves
// an empty continued text.
const ReaderCase kCases[] = {
    {"empty_input_ends_at_once", "", {eof(1)}},
    {"text_stops_before_lt", "a<b>c", {text("a", 1), tag("<b>", 1), text("c", 1), eof(1)}},
    {"adjacent_tags_have_no_empty_text_between",
     "<a><b></b></a>",
     {tag("<a>", 1), tag("<b>", 1), tag("</b>", 1), tag("</a>", 1), eof(1)}},
    {"typical_page",
     "<html>\n<body>Hello, world!</body>\n</html>\n",
     {tag("<html>", 1), text("\n", 1), tag("<body>", 2), text("Hello, world!", 2),
      tag("</body>", 2), text("\n", 2), tag("</html>", 3), text("\n", 3), eof(4)}},
    {"crlf_and_lone_cr_are_one_line_end_each",
     "one\r\ntwo\rthree\n",
     {text("one\n", 1), text("two\n", 2), text("three\n", 3), eof(4)}},
    {"cr_cr_lf_is_two_line_ends", "a\r\r\nb", {text("a\n", 1), text("\n", 2), text("b", 3), eof(3)}},
    {"cr_as_last_byte_becomes_lf", "a\r", {text("a\n", 1), eof(2)}},
    {"cr_before_lt_ends_the_line_and_keeps_the_tag", "a\r<b>", {text("a\n", 1), tag("<b>", 2), eof(2)}},
    {"cr_lf_split_over_the_window_boundary",
     rep(127, 'a') + "\r\nb",
     {text(rep(127, 'a') + "\n", 1), text("b", 2), eof(2)}},
    {"lone_cr_at_the_window_boundary",
     rep(127, 'a') + "\rb",
     {text(rep(127, 'a') + "\n", 1), text("b", 2), eof(2)}},
    {"input_ending_inside_a_tag_keeps_the_tag_flag",
     "<a href=x",
     {tag("<a href=x", 1), eof(1, 'g')}},
    {"gt_in_text_is_ordinary", "a>b\n", {text("a>b\n", 1), eof(2)}},
    {"lt_inside_a_tag_is_ordinary", "<a<b>c", {tag("<a<b>", 1), text("c", 1), eof(1)}},
    {"long_line_is_cut_at_the_length_limit",
     rep(5000, 'x') + "\n",
     {text(rep(4095, 'x'), 1, "T"), text(rep(905, 'x') + "\n", 1, "C"), eof(2)}},
    {"cut_right_before_lt_leaves_an_empty_continued_token",
     rep(4095, 'x') + "<a>",
     {text(rep(4095, 'x'), 1, "T"), text("", 1, "C"), tag("<a>", 1), eof(1)}},
    {"long_tag_is_cut_and_continued",
     "<" + rep(4099, 'a') + ">z",
     {tag("<" + rep(4094, 'a'), 1, "T"), tag(rep(5, 'a') + ">", 1, "C"), text("z", 1), eof(1)}},
    {"token_of_exactly_4094_bytes_is_whole",
     rep(4093, 'x') + "\n",
     {text(rep(4093, 'x') + "\n", 1), eof(2)}},
    {"byte_ff_is_an_ordinary_character", "ab\xFF" "cd\n", {text("ab\xFF" "cd\n", 1), eof(2)}},
    {"zero_byte_is_stored_and_counted",
     std::string("a\0b\n", 4),
     {text(std::string("a\0b\n", 4), 1), eof(2)}},
    {"byte_1a_is_ordinary", "a\x1A" "b", {text("a\x1A" "b", 1), eof(1)}},
};

// Serves only the table, whose tests run as Table/Reader; the plain TEST cases below share the
// name but not this fixture.
class Reader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Reader, TokensFlagsAndLines) { EXPECT_EQ(read_all(GetParam().input), GetParam().want); }

INSTANTIATE_TEST_SUITE_P(Table, Reader, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Reader, EndOfInputRepeatsOnEveryLaterCall) {
    const auto got = read_all("<a>", 4096, nullptr, 2);
    ASSERT_EQ(got.size(), 2u);
    XML_FILE* file = XML_attach(stream_of("x"));
    char buf[16];
    EXPECT_EQ(XML_fgets(buf, 16, file), 1);
    // The buffer still holds 'x' before the first round, so a zero in buf[0] shows that the call
    // at the end writes a terminator.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(XML_fgets(buf, 16, file), 0);
        EXPECT_EQ(xml_at_eof, 1);
        EXPECT_EQ(buf[0], 0);
    }
    XML_release(file);
}

TEST(Reader, CapacityOfOneOrLessReadsNothing) {
    // The last value is the smallest int, written as a subtraction because 2147483648 does not fit
    // an int.
    for (int capacity : {1, 0, -1, -2147483647 - 1}) {
        XML_FILE* file = XML_attach(stream_of("<a>b"));
        // Set after XML_attach, which clears the tag and comment states; starting from 1 makes an
        // unwanted reset visible.
        xml_in_tag = 1;
        xml_in_comment = 1;
        xml_at_eof = 1;
        char buf[2] = {'z', 'z'};
        EXPECT_EQ(XML_fgets(buf, capacity, file), 0) << capacity;
        EXPECT_EQ(buf[0], capacity == 1 ? 0 : 'z') << "buffer[0] is written only for capacity 1";
        EXPECT_EQ(xml_truncated, 1);
        EXPECT_EQ(xml_continued, 0);
        EXPECT_EQ(xml_is_tag, 0);
        // Nothing else moves: the tag state, the comment state and the end flag stay.
        EXPECT_EQ(xml_in_tag, 1);
        EXPECT_EQ(xml_in_comment, 1);
        EXPECT_EQ(xml_at_eof, 1);
        EXPECT_EQ(XML_getc(file), '<') << "no byte was taken";
        XML_release(file);
    }
    // The capacity would allow a read, so the null pointers alone make this return 0. XML_release
    // has just cleared xml_truncated, so the 1 checked next comes from this call.
    EXPECT_EQ(XML_fgets(nullptr, 100, nullptr), 0);
    EXPECT_EQ(xml_truncated, 1);
}

TEST(Reader, SmallCapacityCutsEveryFewBytes) {
    // Capacity 3 leaves two bytes beside the terminator. A middle piece is both continued and
    // truncated; the last is only continued.
    EXPECT_EQ(read_all("abcde", 3),
              (std::vector<Tok>{text("ab", 1, "T"), text("cd", 1, "TC"), text("e", 1, "C"), eof(1)}));
    EXPECT_EQ(read_all("<ab>", 2),
              (std::vector<Tok>{tag("<", 1, "T"), tag("a", 1, "TC"), tag("b", 1, "TC"),
                                tag(">", 1, "C"), eof(1)}));
}

TEST(Reader, LineCounterGoesPast32Bits) {
    XML_FILE* file = XML_attach(stream_of("a\nb\n"));
    // XML_attach sets the counter to 1, so the large value must come after it. The first token
    // takes this number, and its line end moves the counter on by one.
    xml_next_line = std::int64_t{1} << 32;
    char buf[16];
    XML_fgets(buf, 16, file);
    EXPECT_EQ(xml_line, std::int64_t{1} << 32);
    XML_fgets(buf, 16, file);
    EXPECT_EQ(xml_line, (std::int64_t{1} << 32) + 1);
    XML_release(file);
}

TEST(Reader, AttachAndReleaseResetTheTokenState) {
    xml_in_tag = xml_is_tag = xml_truncated = xml_continued = xml_in_comment = 1;
    xml_line = xml_next_line = 77;
    XML_FILE* file = XML_attach(stream_of("a\nb"));
    // A single flag left at 1 makes the sum nonzero.
    EXPECT_EQ(xml_in_tag + xml_is_tag + xml_truncated + xml_continued + xml_in_comment, 0);
    EXPECT_EQ(xml_line, 1);
    EXPECT_EQ(xml_next_line, 1);
    char buf[16];
    // Reading "a\n" moves xml_next_line to 2, a value that a reset to 1 during release would
    // change.
    XML_fgets(buf, 16, file);
    xml_in_tag = xml_is_tag = xml_truncated = xml_continued = xml_in_comment = 1;
    XML_release(file);
    EXPECT_EQ(xml_in_tag + xml_is_tag + xml_truncated + xml_continued + xml_in_comment, 0);
    EXPECT_EQ(xml_next_line, 2) << "release leaves the line numbers";
}

}  // namespace
