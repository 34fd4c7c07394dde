// SPDX-License-Identifier: MIT
// Positions: the byte offset and column where each token begins, worked out by hand for the
// cases where they are easy to get wrong, and the same whichever way the tokens are taken
// (quarvel_next, batches of several sizes, a push lexer fed byte by byte or in chunks).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/positioned_tokens.h"

namespace {

constexpr unsigned T = QUARVEL_TRUNCATED, C = QUARVEL_CONTINUED, L = QUARVEL_LINE_FEED;
PlacedTok tag(std::string b, quarvel_line_number line, quarvel_offset offset, quarvel_offset column,
              unsigned flags = 0) {
    return {QUARVEL_TAG, flags, line, offset, column, b};
}
PlacedTok text(std::string b, quarvel_line_number line, quarvel_offset offset, quarvel_offset column,
               unsigned flags = 0) {
    return {QUARVEL_TEXT, flags, line, offset, column, b};
}
PlacedTok comment(std::string b, quarvel_line_number line, quarvel_offset offset, quarvel_offset column,
                  unsigned flags = 0) {
    return {QUARVEL_COMMENT, flags, line, offset, column, b};
}
std::string x(std::size_t n, char c = 'x') { return std::string(n, c); }

struct PositionCase {
    const char* name;
    std::string input;
    std::vector<PlacedTok> want;
    quarvel_offset end_offset, end_column;  // where quarvel_position stands after the end
};
void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

const PositionCase kCases[] = {
    {"empty_input_stands_at_the_start", "", {}, 0, 1},
    {"crlf_ends_a_line",
     "a\r\nb\r\n<p>",
     {text("a\n", 1, 0, 1, L), text("b\n", 2, 3, 1, L), tag("<p>", 3, 6, 1)}, 9, 4},
    {"a_line_feed_of_crlf_begins_at_its_cr",
     "x\r\n\r\ny",
     {text("x\n", 1, 0, 1, L), text("\n", 2, 3, 1, L), text("y", 3, 5, 1)}, 6, 2},
    {"lone_cr_ends_a_line",
     "a\rb\r<p>\rc",
     {text("a\n", 1, 0, 1, L), text("b\n", 2, 2, 1, L), tag("<p>", 3, 4, 1), text("\n", 3, 7, 4, L),
      text("c", 4, 8, 1)},
     9, 2},
    {"lone_cr_before_crlf", "ab\r\r\nc", {text("ab\n", 1, 0, 1, L), text("\n", 2, 3, 1, L), text("c", 3, 5, 1)}, 6, 2},
    {"line_end_in_a_tag_starts_a_new_line_for_columns", "<a\nb>x", {tag("<a b>", 1, 0, 1), text("x", 2, 5, 3)}, 6, 4},
    {"crlf_in_a_tag_counts_both_bytes",
     "t <a\r\nb> <c>",
     {text("t ", 1, 0, 1), tag("<a b>", 1, 2, 3), text(" ", 2, 8, 3), tag("<c>", 2, 9, 4)}, 12, 7},
    {"long_tag_cut_at_a_line_end",
     "<" + x(2730, 'a') + "\nb>",
     {tag("<" + x(2730, 'a') + "\n", 1, 0, 1, T | L), tag("b>", 2, 2732, 1, C)}, 2734, 3},
    {"text_cut_at_4095_goes_on_at_the_next_byte",
     "\n" + x(5000),
     {text("\n", 1, 0, 1, L), text(x(4095), 2, 1, 1, T), text(x(905), 2, 4096, 4096, C)}, 5001, 5001},
    {"tag_cut_at_4095_goes_on_at_the_next_byte",
     "<" + x(5000, 'a') + ">",
     {tag("<" + x(4094, 'a'), 1, 0, 1, T), tag(x(906, 'a') + ">", 1, 4095, 4096, C)}, 5002, 5003},
    {"cut_text_empty_rest_at_the_byte_after_it",
     x(4095) + "<p>",
     {text(x(4095), 1, 0, 1, T), text("", 1, 4095, 4096, C), tag("<p>", 1, 4095, 4096)}, 4098, 4099},
    {"comment_listed_line_by_line",
     "<!-- a\r\nb\n-->x",
     {comment("<!-- a\n", 1, 0, 1, T | L), comment("b\n", 2, 8, 1, T | C | L), comment("-->", 3, 10, 1, C),
      text("x", 3, 13, 4)},
     14, 5},
    {"directive_in_a_tag_over_lines",
     "<a\n<!--#x -->\n>z",
     {tag("<a <!--#x --> >", 1, 0, 1), text("z", 3, 15, 2)}, 16, 3},
    {"directive_in_an_attribute",
     "<p title=\"<!--#echo -->\">q",
     {tag("<p title=\"<!--#echo -->\">", 1, 0, 1), text("q", 1, 25, 26)}, 26, 27},
    {"byte_order_mark_is_three_bytes_of_text",
     "\xEF\xBB\xBF<p>a\r\nb",
     {text("\xEF\xBB\xBF", 1, 0, 1), tag("<p>", 1, 3, 4), text("a\n", 1, 6, 7, L), text("b", 2, 9, 1)}, 10, 2},
    {"adjacent_tags_have_no_text_between", "<a><b>", {tag("<a>", 1, 0, 1), tag("<b>", 1, 3, 4)}, 6, 7},
    {"zero_bytes_are_counted",
     std::string("a\0<b>", 5),
     {text(std::string("a\0", 2), 1, 0, 1), tag("<b>", 1, 2, 3)}, 5, 6},
};

void expect_tokens(const PlacedTokens& got, const PositionCase& c, const std::string& way) {
    EXPECT_EQ(got.failure, "") << way;
    EXPECT_EQ(got.tokens, c.want) << way;
    EXPECT_EQ(got.end, QUARVEL_END) << way;
    EXPECT_EQ(got.end_offset, c.end_offset) << way << ": offset at the end";
    EXPECT_EQ(got.end_column, c.end_column) << way << ": column at the end";
}

class Positions : public ::testing::TestWithParam<PositionCase> {};
TEST_P(Positions, OffsetsAndColumnsEveryWay) {
    const PositionCase& c = GetParam();
    expect_tokens(tokens_by_next(c.input), c, "quarvel_next");
    for (std::size_t most : {1u, 3u, 64u}) {
        expect_tokens(tokens_by_batch(c.input, most), c, "batches of " + std::to_string(most));
    }
    expect_tokens(tokens_by_push(c.input, {1}), c, "pushed byte by byte");
    expect_tokens(tokens_by_push(c.input, {2, 0, 5, 1, 4094, 3}, 2), c, "pushed in chunks, batches of 2");
}
// An offset base moves every offset by as much and leaves lines and columns as they are:
// the same table, its offsets shifted, every way; past 4 GB too.
TEST_P(Positions, AnOffsetBaseMovesOffsetsOnly) {
    for (const quarvel_offset base : {quarvel_offset{100}, quarvel_offset{1} << 33}) {
        PositionCase c = GetParam();
        for (PlacedTok& t : c.want) t.offset += base;
        c.end_offset += base;
        const std::string at = " from " + std::to_string(base);
        expect_tokens(tokens_by_next(c.input, QUARVEL_RULES_LISTING, base), c, "quarvel_next" + at);
        expect_tokens(tokens_by_batch(c.input, 3, QUARVEL_RULES_LISTING, base), c, "batches of 3" + at);
        expect_tokens(tokens_by_push(c.input, {1}, 0, QUARVEL_RULES_LISTING, base), c, "pushed byte by byte" + at);
        expect_tokens(tokens_by_push(c.input, {2, 0, 5, 1, 4094, 3}, 2, QUARVEL_RULES_LISTING, base), c, "pushed in chunks" + at);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, Positions, ::testing::ValuesIn(kCases),
                         [](const auto& c) { return std::string(c.param.name); });

// The base is set before the first token only: later, or negative, it is refused and nothing
// changes. Set twice before, the last one holds; a listing counts from it too.
TEST(Positions, AnOffsetBaseIsSetBeforeTheFirstToken) {
    EXPECT_EQ(quarvel_set_offset_base(nullptr, 5), QUARVEL_ERROR_NULL_ARGUMENT);
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_memory(&lexer, "ab\n<p>", 6), QUARVEL_OK);
    EXPECT_EQ(quarvel_set_offset_base(lexer, -1), QUARVEL_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(quarvel_set_offset_base(lexer, 7), QUARVEL_OK);
    EXPECT_EQ(quarvel_set_offset_base(lexer, 40), QUARVEL_OK);
    quarvel_offset offset = -1, column = -1;
    quarvel_position(lexer, &offset, &column);
    EXPECT_EQ(offset, 40) << "before the first token: the base";
    EXPECT_EQ(column, 1);
    quarvel_token token;
    ASSERT_EQ(quarvel_next(lexer, &token), QUARVEL_TOKEN);
    EXPECT_EQ(quarvel_set_offset_base(lexer, 0), QUARVEL_ERROR_BAD_ARGUMENT);
    ASSERT_EQ(quarvel_next(lexer, &token), QUARVEL_TOKEN);
    quarvel_position(lexer, &offset, &column);
    EXPECT_EQ(std::string(token.bytes, token.length), "<p>");
    EXPECT_EQ(offset, 43);
    EXPECT_EQ(column, 1);
    quarvel_close(lexer);

    ASSERT_EQ(quarvel_open_memory(&lexer, "ab\n<p>", 6), QUARVEL_OK);
    ASSERT_EQ(quarvel_set_offset_base(lexer, 1000), QUARVEL_OK);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(quarvel_list(lexer, out, 0, "in", stderr), QUARVEL_OK);
    quarvel_position(lexer, &offset, &column);
    EXPECT_EQ(offset, 1006) << "the end of a listing";
    EXPECT_EQ(column, 4);
    EXPECT_EQ(quarvel_set_offset_base(lexer, 0), QUARVEL_ERROR_BAD_ARGUMENT) << "after a listing";
    std::fclose(out);
    quarvel_close(lexer);

    // A push lexer that answered "more" has handed out no token yet: its bytes taken in move too.
    ASSERT_EQ(quarvel_open_push(&lexer), QUARVEL_OK);
    ASSERT_EQ(quarvel_feed(lexer, "<p", 2), QUARVEL_OK);
    ASSERT_EQ(quarvel_next(lexer, &token), QUARVEL_MORE);
    EXPECT_EQ(quarvel_set_offset_base(lexer, 100), QUARVEL_OK);
    ASSERT_EQ(quarvel_feed(lexer, "a>b", 3), QUARVEL_OK);
    ASSERT_EQ(quarvel_finish(lexer), QUARVEL_OK);
    std::vector<quarvel_offset> offsets;
    while (quarvel_next(lexer, &token) == QUARVEL_TOKEN) {
        quarvel_position(lexer, &offset, nullptr);
        offsets.push_back(offset);
    }
    EXPECT_EQ(offsets, (std::vector<quarvel_offset>{100, 104}));
    quarvel_close(lexer);
}

TEST(Positions, BeforeTheFirstTokenTheStart) {
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_memory(&lexer, "\n\n<p>", 5), QUARVEL_OK);
    quarvel_offset offset = -1, column = -1;
    EXPECT_EQ(quarvel_position(lexer, &offset, &column), QUARVEL_OK);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(quarvel_position(lexer, nullptr, nullptr), QUARVEL_OK) << "either place may be null";
    EXPECT_EQ(quarvel_position(nullptr, &offset, &column), QUARVEL_ERROR_NULL_ARGUMENT);
    quarvel_close(lexer);
}

// ---- an input past 4 GB, made by a read function as it is read ----

// Blocks of "<p>" and 2045 bytes of text, one line: offsets and columns pass 2^32 together.
// Texts that short are simple tokens, taken in runs: the 4 GB take about half a second.
// Then "<q>", CR LF and "z" on a second line.
constexpr std::uint64_t block = 2048;
constexpr std::uint64_t blocks = (std::uint64_t{1} << 32) / block + 2;
constexpr std::uint64_t tail_at = blocks * block;
const char tail[] = "<q>\r\nz";
constexpr std::uint64_t total = tail_at + sizeof tail - 1;

struct LongInput {
    std::uint64_t at = 0;
    std::string pattern;  // two blocks' worth and a read's worth, so any read is one copy
};

std::ptrdiff_t read_long_input(void* context, unsigned char* into, std::size_t most) {
    auto& input = *static_cast<LongInput*>(context);
    std::size_t count = 0;
    while (count < most && input.at < total) {
        if (input.at >= tail_at) {
            into[count++] = static_cast<unsigned char>(tail[input.at++ - tail_at]);
            continue;
        }
        const std::uint64_t left = tail_at - input.at;
        std::size_t n = most - count;
        if (n > input.pattern.size() - block) n = input.pattern.size() - block;
        if (n > left) n = static_cast<std::size_t>(left);
        std::memcpy(into + count, input.pattern.data() + input.at % block, n);
        count += n;
        input.at += n;
    }
    return static_cast<std::ptrdiff_t>(count);
}

// A listing takes most tokens in runs, which work out the start of the last line only at
// their end, by looking back from there; the tokens read after the run, and the end, count
// their columns from it. Here the run ends 55 bytes past the last line feed (at the text
// of 80 bytes, which is too near the end of the memory for a run), and the end is 136
// bytes into that line.
TEST(Positions, AListingLeavesTheColumnsOfTheLastLine) {
    std::string input;
    for (int i = 0; i < 30; ++i) input += "<a>\n";                       // bytes 0..119
    input += "<p>" + x(45) + "</p>" + "<i>" + x(80, 'z');               // bytes 120..254
    ASSERT_EQ(input.size(), 255u);
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_memory(&lexer, input.data(), input.size()), QUARVEL_OK);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(quarvel_list(lexer, out, 0, "in", stderr), QUARVEL_OK);
    quarvel_offset offset = -1, column = -1;
    EXPECT_EQ(quarvel_position(lexer, &offset, &column), QUARVEL_OK);
    EXPECT_EQ(offset, 255);
    EXPECT_EQ(column, 136);
    std::fclose(out);
    quarvel_close(lexer);
}

TEST(Positions, PastFourGigabytesOffsetsAndColumnsGoOn) {
    if (QUARVEL_TEST_UNDER_TSAN) GTEST_SKIP() << "4 GB take minutes under ThreadSanitizer";
    LongInput input;
    const std::string one = "<p>" + x(block - 3);
    while (input.pattern.size() < (1u << 17) + block) input.pattern += one;
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_function(&lexer, read_long_input, &input), QUARVEL_OK);
    // The tokens from two blocks before the tail on, as they are worked out by hand.
    std::vector<PlacedTok> want;
    for (std::uint64_t b = blocks - 2; b < blocks; ++b) {
        const auto at = static_cast<quarvel_offset>(b * block);
        want.push_back(tag("<p>", 1, at, at + 1));
        want.push_back(text(x(block - 3), 1, at + 3, at + 4));
    }
    const auto t = static_cast<quarvel_offset>(tail_at);
    want.push_back(tag("<q>", 1, t, t + 1));
    want.push_back(text("\n", 1, t + 3, t + 4, L));
    want.push_back(text("z", 2, t + 5, 1));
    // Batches, so that most of the time goes to reading; the few tokens before the end kept.
    std::vector<quarvel_span> spans(256);
    std::vector<PlacedTok> got;
    std::uint64_t count = 0;
    int status;
    const auto first_wanted = static_cast<quarvel_offset>((blocks - 2) * block);
    while ((status = quarvel_next_batch(lexer, spans.data(), spans.size())) > 0) {
        count += static_cast<std::uint64_t>(status);
        if (spans[static_cast<std::size_t>(status) - 1].offset < first_wanted) continue;
        for (int i = 0; i < status; ++i) {
            const quarvel_span& s = spans[static_cast<std::size_t>(i)];
            if (s.offset < first_wanted) continue;
            got.push_back({s.kind, s.flags, s.line, s.offset, s.column, std::string(s.bytes, s.length)});
        }
    }
    EXPECT_EQ(status, QUARVEL_END);
    EXPECT_EQ(count, 2 * blocks + 3);
    EXPECT_EQ(got, want);
    quarvel_offset offset = 0, column = 0;
    quarvel_position(lexer, &offset, &column);
    EXPECT_EQ(offset, static_cast<quarvel_offset>(total));
    EXPECT_EQ(column, 2);
    quarvel_close(lexer);
}

}  // namespace
