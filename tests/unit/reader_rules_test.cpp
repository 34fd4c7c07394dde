// SPDX-License-Identifier: MIT
// The reader's rules for HTML and XML: line ends inside tags, comments, directives embedded
// in tags, and cuts of long tokens at white space. Long inputs are built in code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/token_capture.h"
#include "program/token_state.h"
#include "program/xml_fgets.h"

namespace {

// Checks the token reader's finer rules by comparing the tokens, flags and line numbers it gives
// with lists worked out by hand. Each table row goes through read_all and one shared parameterised
// test, which compares the whole list at once. Many long rows put a byte exactly on a limit or one
// place beside it, so their repeat counts are part of the rule under test. The last two tests
// leave the tables: one repeats the limits at small capacities, the other calls XML_fgets directly
// with very little room.
std::string rep(std::size_t n, char c) { return std::string(n, c); }
std::string times(std::size_t n, const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}
// The blanks stand at offsets 9, 19, 29 and so on. Alone, the blank at 2729 is still below the
// mark of 2730, so the one at 2739 cuts and the first token has 2740 bytes; each byte put in front
// shifts these offsets by one. kSpaceCuts reads this string while it is itself initialised, so the
// definition must stay above that table.
const std::string words400 = times(400, "abcdefghi ");  // 4000 bytes, a blank every tenth

// The expected list closes with the end token, so a surplus or lost token fails the row just as a
// wrong one does.
struct RuleCase {
    // Becomes part of the gtest name: letters, digits and underscores only, and unique within its
    // table.
    const char* name;
    std::string input;
    std::vector<Tok> want;
};

class RuleTable : public ::testing::TestWithParam<RuleCase> {};
TEST_P(RuleTable, TokensFlagsAndLines) { EXPECT_EQ(read_all(GetParam().input), GetParam().want); }
// Without this function gtest would number the rows instead of naming them.
auto case_name = [](const auto& info) { return std::string(info.param.name); };

// A line end inside a tag is a blank, unless the tag has reached two thirds of the buffer.
const RuleCase kLineEndsInTags[] = {
    {"lf_and_crlf_inside_a_tag_become_blanks",
     "<a\nhref=x\r\n>t\n",
     {tag("<a href=x >", 1), text("t\n", 3), eof(4)}},
    {"lone_cr_inside_a_tag_becomes_a_blank", "<a\rb>", {tag("<a b>", 1), eof(2)}},
    {"line_end_at_two_thirds_cuts_the_tag",
     "<" + rep(2729, 'a') + "\nq>",
     {tag("<" + rep(2729, 'a') + "\n", 1, "T"), tag("q>", 2, "C"), eof(2)}},
    {"line_end_just_below_two_thirds_is_a_blank",
     "<" + rep(2728, 'a') + "\nq>",
     {tag("<" + rep(2728, 'a') + " q>", 1), eof(2)}},
};
INSTANTIATE_TEST_SUITE_P(LineEndsInTags, RuleTable, ::testing::ValuesIn(kLineEndsInTags), case_name);

// Comments: recognised by their first four bytes, listed a line at a time, closed only by a
// '>' after "--" in the same token.
const RuleCase kComments[] = {
    {"comment_on_one_line", "<!-- note -->x\n", {cmt("<!-- note -->", 1), text("x\n", 1), eof(2)}},
    {"comment_over_three_lines",
     "<!-- line1\nline2\r\n-->after\n",
     {cmt("<!-- line1\n", 1, "T"), cmt("line2\n", 2, "TC"), cmt("-->", 3, "C"), text("after\n", 3),
      eof(4)}},
    {"white_space_between_dashes_and_gt",
     "<!-- k --  \t>x",
     {cmt("<!-- k --  \t>", 1), text("x", 1), eof(1)}},
    {"vertical_tab_counts_as_white_space",
     "<!-- k --\v>x",
     {cmt("<!-- k --\v>", 1), text("x", 1), eof(1)}},
    {"byte_a0_is_not_white_space",
     "<!-- k --\xA0>x",
     {cmt("<!-- k --\xA0>x", 1, "T"), eof(1, 'm', "TC")}},
    {"gt_inside_a_comment_is_ordinary",
     "<!-- a > b -->z",
     {cmt("<!-- a > b -->", 1), text("z", 1), eof(1)}},
    {"dashes_on_the_previous_line_do_not_close",
     "<!-- a --\n>z",
     {cmt("<!-- a --\n", 1, "T"), cmt(">z", 2, "TC"), eof(2, 'm', "TC")}},
    {"shortest_comment", "<!-->x", {cmt("<!-->", 1), text("x", 1), eof(1)}},
    {"three_dashes_then_gt_close", "<!--->x-->", {cmt("<!--->", 1), text("x-->", 1), eof(1)}},
    {"unclosed_comment_swallows_the_rest",
     "<!-- abc",
     {cmt("<!-- abc", 1, "T"), eof(1, 'm', "TC")}},
    {"server_side_include_line_is_a_comment",
     "<!--#include virtual=\"x\" -->\n",
     {cmt("<!--#include virtual=\"x\" -->", 1), text("\n", 1), eof(2)}},
    {"not_a_comment_without_both_dashes", "<!-x->y", {tag("<!-x->", 1), text("y", 1), eof(1)}},
    {"doctype_is_a_tag", "<!DOCTYPE html>", {tag("<!DOCTYPE html>", 1), eof(1)}},
    {"held_back_dash_at_4093",
     "<!--" + rep(4089, 'a') + "-->x",
     {cmt("<!--" + rep(4089, 'a'), 1, "T"), cmt("-->", 1, "C"), text("x", 1), eof(1)}},
    {"held_back_dash_at_4094",
     "<!--" + rep(4090, 'a') + "-->x",
     {cmt("<!--" + rep(4090, 'a'), 1, "T"), cmt("-->", 1, "C"), text("x", 1), eof(1)}},
    {"dash_at_4092_is_stored_and_the_comment_fits",
     "<!--" + rep(4088, 'a') + "-->x",
     {cmt("<!--" + rep(4088, 'a') + "-->", 1), text("x", 1), eof(1)}},
    {"three_dashes_fill_the_token_and_the_gt_no_longer_closes",
     "<!--" + rep(4088, 'a') + "--->x",
     {cmt("<!--" + rep(4088, 'a') + "---", 1, "T"), cmt(">x", 1, "TC"), eof(1, 'm', "TC")}},
    {"held_back_dash_then_more_dashes_close_in_the_next_token",
     "<!--" + rep(4090, 'a') + "-" + "-a-->",
     {cmt("<!--" + rep(4090, 'a'), 1, "T"), cmt("--a-->", 1, "C"), eof(1)}},
    {"blank_cut_between_dashes_and_gt_keeps_the_comment_open",
     "<!--" + rep(2800, 'a') + "-- >x",
     {cmt("<!--" + rep(2800, 'a') + "-- ", 1, "T"), cmt(">x", 1, "TC"), eof(1, 'm', "TC")}},
    {"comment_split_at_the_length_limit_closes_in_the_next_token",
     "<!--" + rep(4091, 'a') + "-->",
     {cmt("<!--" + rep(4091, 'a'), 1, "T"), cmt("-->", 1, "C"), eof(1)}},
};
// A token holds at most 4095 bytes, so a '-' at offset 4093 or 4094 waits for the next token to
// keep the closing three bytes together. After the four opening bytes and 4088 letters the dash is
// at 4092 and they just fit. With three dashes there the token is full, the '>' comes alone in the
// next one, and the comment stays open to the end of the input.
INSTANTIATE_TEST_SUITE_P(Comments, RuleTable, ::testing::ValuesIn(kComments), case_name);

// Server-side directives inside a tag: the '>' of their "-->" does not end the tag.
const RuleCase kDirectives[] = {
    {"directive_outside_tags_is_a_comment_between_texts",
     "a <!--#echo --> b\n",
     {text("a ", 1), cmt("<!--#echo -->", 1), text(" b\n", 1), eof(2)}},
    {"directive_inside_an_attribute_keeps_the_tag_whole",
     "<a href=<!--#echo var=X -->>link</a>",
     {tag("<a href=<!--#echo var=X -->>", 1), text("link", 1), tag("</a>", 1), eof(1)}},
    {"two_directives_in_one_tag",
     "<img src=<!--#a -->/<!--#b -->>",
     {tag("<img src=<!--#a -->/<!--#b -->>", 1), eof(1)}},
    {"quotes_around_the_directive_change_nothing",
     "<a href=\"<!--#echo var=X -->\">t",
     {tag("<a href=\"<!--#echo var=X -->\">", 1), text("t", 1), eof(1)}},
    {"gt_not_after_dashes_ends_the_tag",
     "<a b=<!--#x>y",
     {tag("<a b=<!--#x>", 1), text("y", 1), eof(1)}},
    {"dashes_blank_gt_ends_the_tag",
     "<a b=<!--#x -- >y",
     {tag("<a b=<!--#x -- >", 1), text("y", 1), eof(1)}},
    {"unclosed_directive_at_the_end_of_input",
     "<a b=<!--#x --",
     {tag("<a b=<!--#x --", 1), eof(1, 'g')}},
    {"dashes_without_a_directive_end_the_tag", "<a b=-->c", {tag("<a b=-->", 1), text("c", 1), eof(1)}},
    {"closed_directive_then_dashes_end_the_tag",
     "<a <!--#x -->-->c",
     {tag("<a <!--#x -->-->", 1), text("c", 1), eof(1)}},
    {"opener_right_after_the_lt_is_a_comment_not_a_directive",
     "<!--#x --> y",
     {cmt("<!--#x -->", 1), text(" y", 1), eof(1)}},
    {"opener_needs_its_hash", "<a <!-- x -->b", {tag("<a <!-- x -->", 1), text("b", 1), eof(1)}},
    {"directive_in_a_continued_tag_is_seen_from_its_first_byte",
     "<" + rep(4094, 'a') + "<!--#x -->>z",
     {tag("<" + rep(4094, 'a'), 1, "T"), tag("<!--#x -->>", 1, "C"), text("z", 1), eof(1)}},
};
// A directive closes only when '>' directly follows the dashes; with a blank between them that '>'
// ends the tag, although a comment would accept the blank. In the last row '<' and 4094 letters
// fill a token, so the opener starts the next one. It still counts as a directive, not a comment,
// because the tag is open.
INSTANTIATE_TEST_SUITE_P(Directives, RuleTable, ::testing::ValuesIn(kDirectives), case_name);

// Past two thirds of the buffer a blank, tab or form feed cuts the token, unless a double
// quote is open and the token has not passed six sevenths.
const RuleCase kSpaceCuts[] = {
    {"text_cut_at_the_first_blank_past_two_thirds",
     words400 + "\n",
     {text(words400.substr(0, 2740), 1), text(words400.substr(2740) + "\n", 1), eof(2)}},
    {"open_quote_holds_the_cut_to_six_sevenths",
     "\"" + words400 + "\n",
     {text(("\"" + words400).substr(0, 3521), 1), text(("\"" + words400).substr(3521) + "\n", 1),
      eof(2)}},
    {"blank_right_after_two_thirds_cuts",
     rep(2731, 'a') + " y\n",
     {text(rep(2731, 'a') + " ", 1), text("y\n", 1), eof(2)}},
    {"blank_at_two_thirds_does_not_cut",
     rep(2730, 'a') + " y\n",
     {text(rep(2730, 'a') + " y\n", 1), eof(2)}},
    {"tab_and_form_feed_cut_too",
     rep(2731, 'a') + "\t" + rep(10, 'b') + "\f" + "c",
     {text(rep(2731, 'a') + "\t", 1), text(rep(10, 'b') + "\fc", 1), eof(1)}},
    {"vertical_tab_does_not_cut", rep(2731, 'a') + "\v" + "c", {text(rep(2731, 'a') + "\vc", 1), eof(1)}},
    {"tag_cut_at_a_blank_is_flagged",
     "<t " + words400 + ">",
     {tag(("<t " + words400).substr(0, 2733), 1, "T"), tag(("<t " + words400).substr(2733) + ">", 1, "C"),
      eof(1)}},
    {"quoted_attribute_holds_the_tag_cut",
     "<t a=\"" + words400 + ">",
     {tag(("<t a=\"" + words400).substr(0, 3516), 1, "T"),
      tag(("<t a=\"" + words400).substr(3516) + ">", 1, "C"), eof(1)}},
    {"even_quotes_do_not_hold_the_cut",
     "\"\"" + rep(2730, 'a') + " b",
     {text("\"\"" + rep(2730, 'a') + " ", 1), text("b", 1), eof(1)}},
    {"single_quotes_do_not_count",
     "'" + rep(2730, 'a') + " b",
     {text("'" + rep(2730, 'a') + " ", 1), text("b", 1), eof(1)}},
    {"blank_at_six_sevenths_inside_quotes_is_kept",
     "\"" + rep(3509, 'a') + " " + rep(5, 'b') + " c",
     {text("\"" + rep(3509, 'a') + " " + rep(5, 'b') + " ", 1), text("c", 1), eof(1)}},
    {"quote_count_starts_again_in_the_next_token",
     "\"" + rep(4094, 'a') + rep(2731, 'b') + " c",
     {text("\"" + rep(4094, 'a'), 1, "T"), text(rep(2731, 'b') + " ", 1, "C"), text("c", 1), eof(1)}},
};
// A blank must lie past the mark, not on it: it cuts at offset 2731 but not at 2730, and stays as
// the last byte of the token it ends. Under an open quote the limit is 3510, so words400 behind
// one quote keeps its blank at 3510 and is cut after the one at 3520, giving 3521 bytes. A text
// cut this way carries no flags, while a tag does.
INSTANTIATE_TEST_SUITE_P(SpaceCuts, RuleTable, ::testing::ValuesIn(kSpaceCuts), case_name);

// The marks follow the capacity: for 64 bytes they are 42 and 54.
TEST(RuleMarks, ScaleWithTheCapacity) {
    // The blank is at offset 43, one past the first mark.
    EXPECT_EQ(read_all(rep(43, 'a') + " b", 64),
              (std::vector<Tok>{text(rep(43, 'a') + " ", 1), text("b", 1), eof(1)}));
    // Here the blank is on the mark itself, so the text stays whole.
    EXPECT_EQ(read_all(rep(42, 'a') + " b", 64), (std::vector<Tok>{text(rep(42, 'a') + " b", 1), eof(1)}));
    // '<' and 41 letters put the line end at offset 42; unlike a blank, it cuts on the mark.
    EXPECT_EQ(read_all("<" + rep(41, 'a') + "\nb>", 64),
              (std::vector<Tok>{tag("<" + rep(41, 'a') + "\n", 1, "T"), tag("b>", 2, "C"), eof(2)}));
    // The open quote raises the limit to 54: the blank at offset 54 is kept and the one at 56
    // cuts.
    EXPECT_EQ(read_all("\"" + rep(53, 'a') + " b c", 64),
              (std::vector<Tok>{text("\"" + rep(53, 'a') + " b ", 1), text("c", 1), eof(1)}));
    // Comment of capacity 16: a lone '-' that would be the 14th or 15th byte waits.
    EXPECT_EQ(read_all("<!--" + rep(9, 'a') + "-->", 16),
              (std::vector<Tok>{cmt("<!--" + rep(9, 'a'), 1, "T"), cmt("-->", 1, "C"), eof(1)}));
}

// A comment that goes on into calls of capacity 2 or 3 must still move forward.
TEST(RuleMarks, TinyCapacityInsideACommentMakesProgress) {
    XML_FILE* file = XML_attach(stream_of("<!--a-b-->z"));
    char buf[8];
    ASSERT_EQ(XML_fgets(buf, 6, file), 5);  // "<!--a"
    std::string rest;
    // The bound of 20 calls turns a reader stuck on a held-back dash into a failed test instead of
    // an endless loop. The end flag stops the loop, not a length of 0, because an empty token can
    // also come before the end.
    for (int call = 0; call < 20 && !xml_at_eof; ++call) {
        // One byte of each capacity goes to the terminator, so the calls have room for two bytes
        // and one byte in turn.
        const int n = XML_fgets(buf, call % 2 ? 2 : 3, file);
        rest.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(rest, "-b-->z");
    XML_release(file);
}

}  // namespace
