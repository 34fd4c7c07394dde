// SPDX-License-Identifier: MIT
// The HTML and XML rules: hand-worked token boundaries for every state of the two standards'
// tokenizers that moves one, each case read whole, in batches, and by a push lexer cut at
// every byte; quarvel_set_rules refusing after the first token; the listings of such tokens.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/positioned_tokens.h"
#include "support/scratch_stream.h"

namespace {

// An expected token: 'x' text, 't' tag, 'c' comment; `cut` is '~' for a token flagged
// truncated, '+' for one flagged continued, '*' for both. The line-feed flag goes with a
// final line feed.
struct Want {
    char kind;
    std::string bytes;
    char cut = ' ';
};

struct RulesCase {
    const char* name;
    int rules;
    std::string input;
    std::vector<Want> tokens;
};
void PrintTo(const RulesCase& c, std::ostream* os) { *os << c.name; }

constexpr int H = QUARVEL_RULES_HTML;
constexpr int X = QUARVEL_RULES_XML;

// A tag of blanks and b's past two thirds of the token buffer, `length` bytes long.
std::string long_open_tag(std::size_t length) {
    std::string tag = "<a ";
    while (tag.size() < length) tag += tag.size() % 2 == 1 ? 'b' : ' ';
    return tag;
}

const RulesCase kCases[] = {
    // Tags: a '>' inside a quoted value, either quote, ends nothing; unquoted values end at it.
    {"html_quoted_gt_both_quotes", H, "<a href=\"x>y\" title='p>q'>z",
     {{'t', "<a href=\"x>y\" title='p>q'>"}, {'x', "z"}}},
    {"html_quote_after_blanks_and_equals", H, "<a b = \"1>2\">", {{'t', "<a b = \"1>2\">"}}},
    {"html_unquoted_value_ends_at_gt", H, "<a href=x>y\">", {{'t', "<a href=x>"}, {'x', "y\">"}}},
    // A quote that is no value's is a byte of a name: the '>' behind it ends the tag.
    {"html_quote_inside_a_name", H, "<a \"b>c\">", {{'t', "<a \"b>"}, {'x', "c\">"}}},
    {"html_equals_starts_a_name", H, "<a =\"b>c\">", {{'t', "<a =\"b>"}, {'x', "c\">"}}},
    {"html_quote_in_unquoted_value", H, "<a b=x\"y>z\">", {{'t', "<a b=x\"y>"}, {'x', "z\">"}}},
    {"html_self_closing_then_quote", H, "<a/ b=\">\">", {{'t', "<a/ b=\">\">"}}},
    // A '<' that begins no tag is text.
    {"html_lt_before_a_non_letter", H, "a < b <1 <> <= <", {{'x', "a < b <1 <> <= <"}}},
    {"html_end_tag_forms", H, "x</>y</ x>z</1>w</",
     {{'x', "x"}, {'c', "</>"}, {'x', "y"}, {'c', "</ x>"}, {'x', "z"}, {'c', "</1>"}, {'x', "w</"}}},
    // Comments.
    {"html_empty_comments", H, "<!-->a<!--->b<!---->c",
     {{'c', "<!-->"}, {'x', "a"}, {'c', "<!--->"}, {'x', "b"}, {'c', "<!---->"}, {'x', "c"}}},
    {"html_comment_gt_behind_one_byte", H, "<!--a>b-->c", {{'c', "<!--a>b-->"}, {'x', "c"}}},
    {"html_comment_blank_before_gt_stays_open", H, "<!-- a -- > b -->c",
     {{'c', "<!-- a -- > b -->"}, {'x', "c"}}},
    {"html_comment_bang_closes", H, "<!--x--!>d<!--y--!z-->e",
     {{'c', "<!--x--!>"}, {'x', "d"}, {'c', "<!--y--!z-->"}, {'x', "e"}}},
    {"html_comment_gt_and_dashes_inside", H, "<!-- a > b - c --->", {{'c', "<!-- a > b - c --->"}}},
    {"html_comment_line_by_line", H, "<!-- a\r\nb -->",
     {{'c', "<!-- a\n", '~'}, {'c', "b -->", '+'}}},
    {"html_bogus_comments", H, "<?a?>b><!x>c<!DOCTYP>d<!>e",
     {{'c', "<?a?>"}, {'x', "b>"}, {'c', "<!x>"}, {'x', "c"}, {'c', "<!DOCTYP>"}, {'x', "d"}, {'c', "<!>"},
      {'x', "e"}}},
    {"html_bogus_comment_line_by_line", H, "<?a\nb>", {{'c', "<?a\n", '~'}, {'c', "b>", '+'}}},
    {"html_cdata_outside_foreign_content", H, "<![CDATA[a>b]]>", {{'c', "<![CDATA[a>"}, {'x', "b]]>"}}},
    // DOCTYPEs: tags, to the first '>', quoted or not.
    {"html_doctypes", H, "<!doctype html><!DOCTYPE html PUBLIC \"a>b\">",
     {{'t', "<!doctype html>"}, {'t', "<!DOCTYPE html PUBLIC \"a>"}, {'x', "b\">"}}},
    // Raw text up to its own end tag, which a blank, '/' or '>' must follow.
    {"html_title_is_rcdata", H, "<title>a<b>&amp;</title>", {{'t', "<title>"}, {'x', "a<b>&amp;"}, {'t', "</title>"}}},
    {"html_textarea_end_tag_with_a_blank", H, "<textarea><p></textarea >x",
     {{'t', "<textarea>"}, {'x', "<p>"}, {'t', "</textarea >"}, {'x', "x"}}},
    {"html_style_end_tag_in_capitals", H, "<style>p>q{}</STYLE>", {{'t', "<style>"}, {'x', "p>q{}"}, {'t', "</STYLE>"}}},
    {"html_style_wrong_end_tags", H, "<style>a</styl></stylee>b</style/>",
     {{'t', "<style>"}, {'x', "a</styl></stylee>b"}, {'t', "</style/>"}}},
    {"html_other_rawtext_elements", H, "<xmp><a></xmp><iframe><a></iframe><noembed><a></noembed><noframes><a></noframes>",
     {{'t', "<xmp>"}, {'x', "<a>"}, {'t', "</xmp>"}, {'t', "<iframe>"}, {'x', "<a>"}, {'t', "</iframe>"},
      {'t', "<noembed>"}, {'x', "<a>"}, {'t', "</noembed>"}, {'t', "<noframes>"}, {'x', "<a>"}, {'t', "</noframes>"}}},
    // A CR or a zero byte in a tag leaves it to the byte-by-byte reader, which must read its
    // name afresh.
    {"html_rcdata_after_a_cr_in_the_tag", H, "<title\r><b></title>", {{'t', "<title\n>"}, {'x', "<b>"}, {'t', "</title>"}}},
    // A control byte below the blank goes on in a name; a long name ends where any name does.
    {"html_tag_names_past_control_bytes", H, "<a\x01" "b\x0b\\=c/>x<ScRiPtTextAreaLongName\t\"a>",
     {{'t', "<a\x01" "b\x0b\\=c/>"}, {'x', "x"}, {'t', "<ScRiPtTextAreaLongName\t\"a>"}}},
    {"xml_tag_names_past_control_bytes", X, "<a\x01\x1f" "b>x<abcdefghijklmnopqrstu/>",
     {{'t', "<a\x01\x1f" "b>"}, {'x', "x"}, {'t', "<abcdefghijklmnopqrstu/>"}}},
    {"html_zero_byte_in_a_tag_name", H, std::string("<title\0a><b>", 12), {{'t', std::string("<title\0a>", 9)}, {'t', "<b>"}}},
    {"html_raw_text_line_by_line", H, "<style>\na{}\n</style>",
     {{'t', "<style>"}, {'x', "\n"}, {'x', "a{}\n"}, {'t', "</style>"}}},
    {"html_script_end_tag_without_delimiter", H, "<script>a</script", {{'t', "<script>"}, {'x', "a</script"}}},
    {"html_script_end_tag_then_line_end", H, "<script>a</script\nb=\">\">",
     {{'t', "<script>"}, {'x', "a"}, {'t', "</script\nb=\">\">"}}},
    {"html_script_string_with_a_tag", H, "<script>if (a<b && c>d) x='<a href=\"y\">';</script>",
     {{'t', "<script>"}, {'x', "if (a<b && c>d) x='<a href=\"y\">';"}, {'t', "</script>"}}},
    // Script data's escapes: "<!--" escapes it; "<script" inside escapes it twice, so that a
    // "</script>" there goes back to escaped text; "-->" ends the escapes.
    {"html_script_double_escaped", H, "<script><!--<script>…</script>--></script>",
     {{'t', "<script>"}, {'x', "<!--<script>…</script>-->"}, {'t', "</script>"}}},
    {"html_script_escaped_end_tag_ends_it", H, "<script><!--x</script>y",
     {{'t', "<script>"}, {'x', "<!--x"}, {'t', "</script>"}, {'x', "y"}}},
    {"html_script_double_escape_undone", H, "<script><!--<script>x</script>y</script>z",
     {{'t', "<script>"}, {'x', "<!--<script>x</script>y"}, {'t', "</script>"}, {'x', "z"}}},
    {"html_script_empty_escape", H, "<script><!--><script></script>",
     {{'t', "<script>"}, {'x', "<!--><script>"}, {'t', "</script>"}}},
    {"html_script_scripts_is_no_double_escape", H, "<script><!--<scripts></script>",
     {{'t', "<script>"}, {'x', "<!--<scripts>"}, {'t', "</script>"}}},
    // Escapes go on across line ends; "<!" behind a closed escape begins none.
    {"html_script_escapes_across_lines", H, "<script><!--\na<b\n--></script>",
     {{'t', "<script>"}, {'x', "<!--\n"}, {'x', "a<b\n"}, {'x', "-->"}, {'t', "</script>"}}},
    {"html_script_escape_closed_before_the_end_tag", H, "<script><!--//--><![CDATA[//><!--\n//--><!]]></script>",
     {{'t', "<script>"}, {'x', "<!--//--><![CDATA[//><!--\n"}, {'x', "//--><!]]>"}, {'t', "</script>"}}},
    {"html_plaintext_to_the_end", H, "<plaintext><a></plaintext>\nb",
     {{'t', "<plaintext>"}, {'x', "<a></plaintext>\n"}, {'x', "b"}}},
    {"html_noscript_is_markup", H, "<noscript><a></noscript>", {{'t', "<noscript>"}, {'t', "<a>"}, {'t', "</noscript>"}}},
    // Foreign content: CDATA sections are tags there; start tags switch nothing.
    {"html_foreign_cdata", H, "<svg><![CDATA[a<b>]]c]]></svg><![CDATA[x]]>",
     {{'t', "<svg>"}, {'t', "<![CDATA[a<b>]]c]]>"}, {'t', "</svg>"}, {'c', "<![CDATA[x]]>"}}},
    {"html_foreign_nesting", H, "<math><svg></svg><![CDATA[>]]></math><![CDATA[>]]>",
     {{'t', "<math>"}, {'t', "<svg>"}, {'t', "</svg>"}, {'t', "<![CDATA[>]]>"}, {'t', "</math>"},
      {'c', "<![CDATA[>"}, {'x', "]]>"}}},
    {"html_foreign_self_closed", H, "<svg/><![CDATA[a>b]]>", {{'t', "<svg/>"}, {'c', "<![CDATA[a>"}, {'x', "b]]>"}}},
    {"html_foreign_start_tags_switch_nothing", H, "<svg><style><a></style></svg>",
     {{'t', "<svg>"}, {'t', "<style>"}, {'t', "<a>"}, {'t', "</style>"}, {'t', "</svg>"}}},
    // What the end of the input leaves open: tags become comments, as the standard drops
    // them; a DOCTYPE stays a tag, a comment a comment (flagged cut, as under the listing rules).
    {"html_start_tag_open_at_end", H, "x<a href=\"y>", {{'x', "x"}, {'c', "<a href=\"y>"}}},
    {"html_end_tag_open_at_end", H, "</a", {{'c', "</a"}}},
    {"html_doctype_open_at_end", H, "<!DOCTYPE x", {{'t', "<!DOCTYPE x"}}},
    {"html_comment_open_at_end", H, "<!-- x", {{'c', "<!-- x", '~'}}},
    {"html_bogus_comment_open_at_end", H, "<?x", {{'c', "<?x"}}},
    {"html_markup_declaration_at_end", H, "<!", {{'c', "<!"}}},
    {"html_cut_tag_open_at_end", H, long_open_tag(3003),
     {{'t', long_open_tag(2733), '~'}, {'c', long_open_tag(3003).substr(2733), '+'}}},
    {"html_tag_cut_right_before_the_end", H, long_open_tag(2733), {{'c', long_open_tag(2733)}}},
    // Line ends inside values stay line feeds; CR LF and a lone CR are one.
    {"html_line_ends_in_values", H, "<a b=\"1\r\n2\r3\"\nc>\r\n", {{'t', "<a b=\"1\n2\n3\"\nc>"}, {'x', "\n"}}},

    // XML.
    {"xml_quoted_gt", X, "<n a=\"x>y\" b='p>q'>z</n>", {{'t', "<n a=\"x>y\" b='p>q'>"}, {'x', "z"}, {'t', "</n>"}}},
    {"xml_cdata_with_gt_and_brackets", X, "<![CDATA[ a > b ]] ]>]]]>x", {{'t', "<![CDATA[ a > b ]] ]>]]]>"}, {'x', "x"}}},
    {"xml_cdata_over_lines", X, "<![CDATA[a\r\nb]]>", {{'t', "<![CDATA[a\nb]]>"}}},
    {"xml_instructions", X, "<?xml version=\"1.0\"?><?p a>b?><?>?>",
     {{'t', "<?xml version=\"1.0\"?>"}, {'t', "<?p a>b?>"}, {'t', "<?>?>"}}},
    {"xml_comments", X, "<!-- a > -- b -->x<!-->-->", {{'c', "<!-- a > -- b -->"}, {'x', "x"}, {'c', "<!-->-->"}}},
    {"xml_internal_subset", X, "<!DOCTYPE n [\n<!ENTITY e \"a>]b\">\n<!-- ]> -->\n<?p ]>?>\n]>x",
     {{'t', "<!DOCTYPE n [\n<!ENTITY e \"a>]b\">\n<!-- ]> -->\n<?p ]>?>\n]>"}, {'x', "x"}}},
    {"xml_doctype_literal", X, "<!DOCTYPE n SYSTEM 'a>b'>", {{'t', "<!DOCTYPE n SYSTEM 'a>b'>"}}},
    {"xml_no_content_models", X, "<script>a<b>c</b></script>",
     {{'t', "<script>"}, {'x', "a"}, {'t', "<b>"}, {'x', "c"}, {'t', "</b>"}, {'t', "</script>"}}},
    {"xml_lt_that_begins_nothing", X, "a < b <1 </ x <!x> <!doctype y> <![CDAT",
     {{'x', "a < b <1 </ x <!x> <!doctype y> <![CDAT"}}},
    {"xml_tag_open_at_end", X, "<a b=\"x", {{'t', "<a b=\"x"}}},
    {"xml_comment_open_at_end", X, "<!-- x", {{'c', "<!-- x", '~'}}},
    {"xml_cdata_open_at_end", X, "<![CDATA[x", {{'t', "<![CDATA[x"}}},
    {"xml_instruction_open_at_end", X, "<?x", {{'t', "<?x"}}},
    {"xml_line_ends_in_values", X, "<a\r\nb=\"1\r2\"/>", {{'t', "<a\nb=\"1\n2\"/>"}}},
    {"xml_names_beyond_ascii", X, "<\xC3\xA9 a='>'/>", {{'t', "<\xC3\xA9 a='>'/>"}}},
};

unsigned flags_of(const Want& w) {
    unsigned flags = 0;
    if (w.cut == '~' || w.cut == '*') flags |= QUARVEL_TRUNCATED;
    if (w.cut == '+' || w.cut == '*') flags |= QUARVEL_CONTINUED;
    if (!w.bytes.empty() && w.bytes.back() == '\n') flags |= QUARVEL_LINE_FEED;
    return flags;
}

int kind_of(char kind) { return kind == 't' ? QUARVEL_TAG : kind == 'c' ? QUARVEL_COMMENT : QUARVEL_TEXT; }

class RulesCases : public ::testing::TestWithParam<RulesCase> {};

TEST_P(RulesCases, TokensAsWorkedOut) {
    const RulesCase& c = GetParam();
    const PlacedTokens got = tokens_by_next(c.input, c.rules);
    ASSERT_EQ(got.failure, "");
    EXPECT_EQ(got.end, QUARVEL_END);
    ASSERT_EQ(got.tokens.size(), c.tokens.size());
    std::string joined;
    for (std::size_t i = 0; i < c.tokens.size(); ++i) {
        EXPECT_EQ(got.tokens[i].bytes, c.tokens[i].bytes) << "token " << i;
        EXPECT_EQ(got.tokens[i].kind, kind_of(c.tokens[i].kind)) << "token " << i;
        EXPECT_EQ(got.tokens[i].flags, flags_of(c.tokens[i])) << "token " << i;
        joined += got.tokens[i].bytes;
    }
    // Every byte in exactly one token, in order (each line end as one line feed).
    std::string input = c.input;
    for (std::size_t at = 0; (at = input.find('\r', at)) != std::string::npos;) {
        input.replace(at, at + 1 < input.size() && input[at + 1] == '\n' ? 2 : 1, "\n");
    }
    EXPECT_EQ(joined, input);
}

TEST_P(RulesCases, SameInBatchesAndPushedAtEveryCut) {
    const RulesCase& c = GetParam();
    const PlacedTokens want = tokens_by_next(c.input, c.rules);
    EXPECT_EQ(tokens_by_batch(c.input, 2, c.rules).tokens, want.tokens);
    EXPECT_EQ(tokens_by_push(c.input, {1}, 0, c.rules).tokens, want.tokens) << "byte by byte";
    for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
        const PlacedTokens got = tokens_by_push(c.input, {cut, c.input.size()}, 0, c.rules);
        EXPECT_EQ(got.failure, "") << "cut at " << cut;
        EXPECT_EQ(got.tokens, want.tokens) << "cut at " << cut;
    }
}

// Tokens lie in runs only where the bytes behind them can be read in whole blocks; with the
// case twice and text behind, the run takes them, and must cut them as the reader does for a
// push lexer fed a byte at a time. Read in short pieces, runs end inside tokens that the
// reader then takes from their first byte.
TEST_P(RulesCases, SameInRunsAsFromTheReader) {
    const RulesCase& c = GetParam();
    const std::string input = c.input + "\n" + c.input + std::string(100, 'z');
    const PlacedTokens whole = tokens_by_next(input, c.rules);
    ASSERT_EQ(whole.failure, "");
    EXPECT_EQ(whole.tokens, tokens_by_push(input, {1}, 0, c.rules).tokens);
    for (std::size_t piece = 2; piece < input.size(); piece += 7) {
        EXPECT_EQ(whole.tokens, tokens_by_reads(input, piece, c.rules).tokens) << "reads of " << piece;
    }
}

// A run may begin a tag and leave it to the reader, where the bytes at hand end inside it;
// the reader then reads the whole tag, its name too, and switches the content model by it.
TEST(MarkupRules, TagLeftByARunSwitchesAsAWholeOne) {
    for (std::size_t prefix = 1; prefix < 200; ++prefix) {
        const std::string input =
            std::string(prefix, 'x') + "<script type=\"a\">'<b>'</script><i>" + std::string(100, 'z');
        const PlacedTokens got = tokens_by_reads(input, 128, QUARVEL_RULES_HTML);
        ASSERT_EQ(got.tokens.size(), 6u) << "behind " << prefix;
        EXPECT_EQ(got.tokens[2].bytes, "'<b>'") << "behind " << prefix;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RulesCases, ::testing::ValuesIn(kCases),
                         [](const auto& c) { return std::string(c.param.name); });

// A raw-text start tag whose bytes stand where the lexer's run over the bytes at hand must
// leave off, wherever that falls inside it: its name is read once, so the body is text.
TEST(MarkupRules, ARawTextStartTagWhereARunLeavesOffStillSwitches) {
    for (std::size_t pad = 0; pad < 160; ++pad) {
        const std::string input = "<script a=\"x\">x<b>" + std::string(pad, 'y');
        const PlacedTokens got = tokens_by_next(input, H);
        ASSERT_EQ(got.tokens.size(), 2u) << input.size() << " bytes";
        EXPECT_EQ(got.tokens[1].bytes, "x<b>" + std::string(pad, 'y')) << input.size() << " bytes";
    }
}

TEST(MarkupRules, PositionsCountAsUnderTheListingRules) {
    // Offsets count every byte, CR included; each line end starts a line.
    const PlacedTokens got = tokens_by_next("<a\r\nb=\"1\r2\">x", QUARVEL_RULES_HTML);
    ASSERT_EQ(got.tokens.size(), 2u);
    EXPECT_EQ(got.tokens[0], (PlacedTok{QUARVEL_TAG, 0, 1, 0, 1, "<a\nb=\"1\n2\">"}));
    EXPECT_EQ(got.tokens[1], (PlacedTok{QUARVEL_TEXT, 0, 3, 12, 4, "x"}));
}

TEST(MarkupRules, ChosenOnlyBeforeTheFirstToken) {
    const std::string input = "<a b='>'>c";
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_memory(&lexer, input.data(), input.size()), QUARVEL_OK);
    EXPECT_EQ(quarvel_set_rules(lexer, 3), QUARVEL_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(quarvel_set_rules(lexer, -1), QUARVEL_ERROR_BAD_ARGUMENT);
    ASSERT_EQ(quarvel_set_rules(lexer, QUARVEL_RULES_XML), QUARVEL_OK);
    ASSERT_EQ(quarvel_set_rules(lexer, QUARVEL_RULES_HTML), QUARVEL_OK) << "changed again before any token";
    quarvel_token token;
    ASSERT_EQ(quarvel_next(lexer, &token), QUARVEL_TOKEN);
    EXPECT_EQ(std::string(token.bytes, token.length), "<a b='>'>");
    EXPECT_EQ(quarvel_set_rules(lexer, QUARVEL_RULES_LISTING), QUARVEL_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(quarvel_set_rules(lexer, QUARVEL_RULES_HTML), QUARVEL_ERROR_BAD_ARGUMENT);
    ASSERT_EQ(quarvel_next(lexer, &token), QUARVEL_TOKEN);
    EXPECT_EQ(std::string(token.bytes, token.length), "c") << "the rules stayed";
    quarvel_close(lexer);

    // A push lexer that has said only QUARVEL_MORE has handed out nothing yet.
    ASSERT_EQ(quarvel_open_push(&lexer), QUARVEL_OK);
    EXPECT_EQ(quarvel_next(lexer, &token), QUARVEL_MORE);
    EXPECT_EQ(quarvel_set_rules(lexer, QUARVEL_RULES_HTML), QUARVEL_OK);
    ASSERT_EQ(quarvel_feed(lexer, input.data(), input.size()), QUARVEL_OK);
    ASSERT_EQ(quarvel_finish(lexer), QUARVEL_OK);
    ASSERT_EQ(quarvel_next(lexer, &token), QUARVEL_TOKEN);
    EXPECT_EQ(std::string(token.bytes, token.length), "<a b='>'>");
    EXPECT_EQ(quarvel_set_rules(lexer, QUARVEL_RULES_XML), QUARVEL_ERROR_BAD_ARGUMENT);
    quarvel_close(lexer);
}

// A listing of `input` under `rules` in `layout`, and what it reported.
std::string listed(const std::string& input, int rules, unsigned layout, std::string* reports) {
    quarvel_lexer* lexer = nullptr;
    if (quarvel_open_memory(&lexer, input.data(), input.size()) != QUARVEL_OK) return "open failed";
    std::FILE* out = temporary_stream();
    std::FILE* messages = temporary_stream();
    std::string records = "no stream";
    if (out != nullptr && messages != nullptr && quarvel_set_rules(lexer, rules) == QUARVEL_OK &&
        quarvel_list(lexer, out, layout, "in.html", messages) == QUARVEL_OK) {
        records = slurp(out);
        *reports = slurp(messages);
    }
    if (out != nullptr) std::fclose(out);
    if (messages != nullptr) std::fclose(messages);
    quarvel_close(lexer);
    return records;
}

TEST(MarkupRules, ListingsWriteALineFeedInsideATagAsABlankUnreported) {
    const std::string input = "<a b=\"1\r\n2\"\n>x<!-- y -->\n";
    std::string reports;
    EXPECT_EQ(listed(input, QUARVEL_RULES_HTML, 0, &reports), "1000:<a b=\"1 2\" >\n2000:x\n3000:<!-- y -->\n2001:\n");
    EXPECT_EQ(reports, "");
    EXPECT_EQ(listed(input, QUARVEL_RULES_XML, QUARVEL_VERBOSE | QUARVEL_NUMBERED, &reports),
              "1/Tag: '<a b=\"1 2\" >'\n3/Txt: 'x'\n3/Cmt: '<!-- y -->'\n3/Txt+LF: ''\n");
    EXPECT_EQ(reports, "");
    // The listing rules keep the program's records: a quoted '>' ends the tag there.
    EXPECT_EQ(listed("<x a=\"1>2\">\n", QUARVEL_RULES_LISTING, 0, &reports), "1000:<x a=\"1>\n2001:2\">\n");
}

}  // namespace
