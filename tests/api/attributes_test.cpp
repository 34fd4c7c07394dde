// SPDX-License-Identifier: MIT
// The attribute reader and the reference decoder of the C interface: tables of tags worked out
// by hand, each read whole and again cut into pieces of every size, and the decoding rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quarvel/quarvel.h"

namespace {

// An attribute joined from its parts.
struct Attr {
    std::string name;
    // Tells a name alone from a name with an empty value, which the text cannot: "<a b>" and "<a
    // b=>" both leave `value` empty, but only the second sets this.
    bool has_value;
    std::string value;
    // The quote byte itself, or 0 both for an unquoted value and for no value at all; has_value
    // separates those two.
    int quote;
    // All four fields count, so a reader that finds the right text but reports the wrong kind of
    // quote fails the test too.
    bool operator==(const Attr& o) const {
        return name == o.name && has_value == o.has_value && value == o.value && quote == o.quote;
    }
};
// Used by GoogleTest to print a mismatch. The value stands between single quotes of the printer's
// own, with the tag's real quote byte, if it had one, in front of them.
std::ostream& operator<<(std::ostream& os, const Attr& a) {
    os << "{'" << a.name << "'";
    if (a.has_value) os << " = " << (a.quote ? std::string(1, static_cast<char>(a.quote)) : "") << "'" << a.value << "'";
    return os << "}";
}
// The four makers below keep the tables short: a name without a value, then a value in double
// quotes, in single quotes and without quotes.
Attr named(std::string name) { return {std::move(name), false, "", 0}; }
Attr dq(std::string name, std::string value) { return {std::move(name), true, std::move(value), '"'}; }
Attr sq(std::string name, std::string value) { return {std::move(name), true, std::move(value), '\''}; }
Attr uq(std::string name, std::string value) { return {std::move(name), true, std::move(value), 0}; }

// Reads the parts that `reader` gives for the piece fed last, joining them into `into`; checks
// the flags of every part on the way. Returns what ended them (QUARVEL_MORE or QUARVEL_END).
int take_parts(quarvel_attributes* reader, std::vector<Attr>& into, bool& open, std::string* decoded) {
    quarvel_attribute part;
    int status;
    std::vector<char> out;
    // Each turn takes one part, which may be a whole attribute or only a stretch of one. The
    // status that ends the loop is left to the caller, who knows whether more pieces follow.
    while ((status = quarvel_attributes_next(reader, &part)) == QUARVEL_ATTRIBUTE) {
        const bool continued = (part.flags & QUARVEL_CONTINUED) != 0;
        // `open` belongs to the caller and outlives this call, so the TRUNCATED flag of the last
        // part of one piece is checked against the CONTINUED flag of the first part of the next.
        EXPECT_EQ(continued, open) << "a part's CONTINUED flag says whether one went on to it";
        // Only a part that continues nothing starts a new entry. The check above has already
        // reported a first part with a stray CONTINUED flag, for which `into` could still be
        // empty.
        if (!continued) into.push_back({"", false, "", 0});
        Attr& a = into.back();
        // Once one part of an attribute had a value, its later parts must have a value pointer as
        // well, even where they add no bytes.
        EXPECT_FALSE(a.has_value && part.value == nullptr) << "a value, once begun, stays";
        a.name.append(part.name, part.name_length);
        // A pointer that is not null marks a value even at length 0; this is how "b=" is told from
        // "b".
        if (part.value != nullptr) {
            a.has_value = true;
            a.value.append(part.value, part.value_length);
        }
        // Taken from every part, the last one winning. When the cut falls behind the name, the
        // quote is known only with a later part; and a later part that failed to repeat it would
        // spoil the comparison.
        a.quote = part.quote;
        open = (part.flags & QUARVEL_TRUNCATED) != 0;
        if (decoded != nullptr) {
            // Sized anew for each part from that part's own length. A part with no value bytes is
            // decoded as well, because a reference held back from the part before may come out
            // only now.
            out.resize(QUARVEL_DECODE_MAX(part.value_length));
            // A starting value that no decoder result explains: if the call left `written`
            // untouched, 99 bytes would be appended below and the comparison would fail.
            size_t written = 99;
            EXPECT_EQ(quarvel_attributes_decode(reader, &part, out.data(), out.size(), &written), QUARVEL_OK);
            // The values of all attributes run together here with nothing between them, so the
            // tests that ask for decoded text use tags with a single attribute.
            decoded->append(out.data(), written);
        }
    }
    return status;
}

// The attributes of `tag`, fed in pieces of `piece` bytes (0: whole), read by `rules`.
std::vector<Attr> attributes_of(const std::string& tag, std::size_t piece = 0, std::string* decoded = nullptr,
                                int rules = QUARVEL_RULES_LISTING) {
    quarvel_attributes* reader = nullptr;
    // EXPECT and not ASSERT, since GoogleTest's fatal checks return without a value and so cannot
    // stand in a function that returns one.
    EXPECT_EQ(quarvel_attributes_open(&reader), QUARVEL_OK);
    EXPECT_EQ(quarvel_attributes_set_rules(reader, rules), QUARVEL_OK);
    std::vector<Attr> got;
    bool open = false;
    // One more than the tag's size makes the whole tag one piece, and keeps the piece above 0 for
    // an empty tag.
    if (piece == 0) piece = tag.size() + 1;
    std::size_t at = 0;
    // The test comes at the end so that an empty tag is fed once too, as one whole piece of no
    // bytes.
    do {
        const std::size_t n = std::min(piece, tag.size() - at);
        const bool last = at + n == tag.size();
        // The first piece has no CONTINUED and the last no TRUNCATED. The 8 bytes of "<a b==c>" in
        // pieces of 3 go in as "<a " (TRUNCATED), "b==" (both flags) and "c>" (CONTINUED); a tag
        // fed whole gets no flag.
        const unsigned flags = (at > 0 ? QUARVEL_CONTINUED : 0u) | (last ? 0u : QUARVEL_TRUNCATED);
        EXPECT_EQ(quarvel_attributes_feed(reader, tag.data() + at, n, flags), QUARVEL_OK);
        const int status = take_parts(reader, got, open, decoded);
        // A tag with no attributes ends at once; its later pieces are taken all the same.
        if (status == QUARVEL_END && !last) {
            // QUARVEL_END ahead of the last piece is right only for a tag that has no attributes;
            // one that had already given some must ask for more.
            EXPECT_TRUE(got.empty());
        } else {
            EXPECT_EQ(status, last ? QUARVEL_END : QUARVEL_MORE);
        }
        at += n;
    } while (at < tag.size());
    EXPECT_FALSE(open) << "the last part of the last attribute has no TRUNCATED flag";
    quarvel_attributes_close(reader);
    return got;
}

// One row of a table: `tag` is fed to the reader and `want` is what the joined parts must equal,
// in the order of the tag. Both the listing rules' table and the HTML and XML one use it.
struct SplitCase {
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* name;
    // A std::string, so that a tag may hold zero bytes; such a row gives its length by hand,
    // because a plain literal would end at the first zero byte.
    std::string tag;
    std::vector<Attr> want;
};

// The expected values are those of the listing rules. A '=' where a name would begin is the name's
// first byte ("<a =x>" has the name "=x"), while behind a name it begins the value, so "<a b==c>"
// gives "=c". Blanks behind the '=' are skipped: in "d= e=>" the value of d is "e=". Only a '>' at
// the very end closes the tag. A '/' separates names but is an ordinary byte inside an unquoted
// value, and a quoted value does not end inside a "<!--#" directive, whatever quotes that holds.
const SplitCase kSplitCases[] = {
    // The documented examples.
    {"double_and_unquoted", "<a href=\"x.html\" class=big>", {dq("href", "x.html"), uq("class", "big")}},
    {"no_value", "<input disabled>", {named("disabled")}},
    {"directive_in_double_quotes", "<a href=\"<!--#echo var=\"u\" -->\">", {dq("href", "<!--#echo var=\"u\" -->")}},
    // Each state.
    {"element_only", "<br>", {}},
    {"element_case_and_name_case_kept", "<DIV Class=X>", {uq("Class", "X")}},
    {"single_quoted", "<a href='#index-x'>", {sq("href", "#index-x")}},
    {"single_quote_inside_double", "<a title=\"it's\">", {dq("title", "it's")}},
    {"double_quote_inside_single", "<a title='say \"hi\"'>", {sq("title", "say \"hi\"")}},
    {"after_name_then_next_name", "<a b c=d>", {named("b"), uq("c", "d")}},
    {"after_quoted_value_without_blank", "<a b=\"c\"d=e>", {dq("b", "c"), uq("d", "e")}},
    {"equals_begins_a_name", "<a =x>", {named("=x")}},
    {"equals_begins_a_value", "<a b==c>", {uq("b", "=c")}},
    {"quotes_and_lt_inside_a_name", "<a b\"c<d=e>", {uq("b\"c<d", "e")}},
    {"quote_inside_unquoted_value", "<a b=c\"d'e>", {uq("b", "c\"d'e")}},
    {"duplicates_kept_in_order", "<a b=1 B=2 b>", {uq("b", "1"), uq("B", "2"), named("b")}},
    {"empty_values", "<a b=\"\" c='' d= e=>", {dq("b", ""), sq("c", ""), uq("d", "e=")}},
    {"equals_at_the_end_is_an_empty_value", "<a b=>", {uq("b", "")}},
    {"equals_then_blank_at_the_end", "<a b= >", {uq("b", "")}},
    // Blanks and line ends around '=', inside a tag and inside a value.
    {"blanks_around_equals", "<a href = \"x\" >", {dq("href", "x")}},
    {"tab_ff_cr_lf_as_blanks", "<a\thref\f=\r\n'x'\nid=y\r>", {sq("href", "x"), uq("id", "y")}},
    {"line_end_in_a_value_is_a_blank", "<a title=\"x\ny\">", {dq("title", "x y")}},
    {"cr_lf_in_a_value_are_two_blanks", "<a title='x\r\ny'>", {sq("title", "x  y")}},
    {"line_end_at_the_end_of_a_value", "<a title=\"x\n\">", {dq("title", "x ")}},
    {"blank_inside_quotes_kept", "<a title=\" a  b \">", {dq("title", " a  b ")}},
    // Quotes left open run to the end of the tag.
    {"double_quote_left_open", "<a title=\"abc def x=y>", {dq("title", "abc def x=y")}},
    {"single_quote_left_open", "<a title='abc>", {sq("title", "abc")}},
    {"tag_without_its_gt", "<a b=\"c", {dq("b", "c")}},
    {"gt_before_the_end_is_a_byte", "<a b=c>d>", {uq("b", "c>d")}},
    // The '/' cases.
    {"self_closing", "<br/>", {}},
    {"slash_starts_the_next_name", "<a/b=c>", {uq("b", "c")}},
    {"slash_between_names", "<a b/c>", {named("b"), named("c")}},
    {"slash_inside_unquoted_value", "<a href=x/y/>", {uq("href", "x/y/")}},
    {"slash_after_quoted_value", "<a b=\"c\"/>", {dq("b", "c")}},
    {"slash_after_name", "<a b/>", {named("b")}},
    {"lone_slashes", "<a / / b>", {named("b")}},
    // Directives in quoted and unquoted values.
    {"directive_in_unquoted_value", "<a href=<!--#echo var=\"x y\" -->/z.html>", {uq("href", "<!--#echo var=\"x y\" -->/z.html")}},
    {"directive_in_single_quotes", "<a b='<!--#if expr='$x' -->y'>", {sq("b", "<!--#if expr='$x' -->y")}},
    {"directive_left_open_runs_to_the_end", "<a b=\"<!--#x \"c>", {dq("b", "<!--#x \"c")}},
    {"directive_closes_at_its_own_dashes", "<a b=\"<!--#-->\"c>", {dq("b", "<!--#-->"), named("c")}},
    {"directive_needs_two_dashes", "<a b=\"<!--#x ->\" c\">", {dq("b", "<!--#x ->\" c\"")}},
    {"two_directives_in_one_value", "<a b=\"<!--#a=\"1\" --><!--#b=\"2\" -->\" c=d>",
     {dq("b", "<!--#a=\"1\" --><!--#b=\"2\" -->"), uq("c", "d")}},
    {"almost_a_directive", "<a b=\"<!--x\" c=d>", {dq("b", "<!--x"), uq("c", "d")}},
    // Which tags have attributes.
    {"end_tag", "</a href=x>", {}},
    {"doctype", "<!DOCTYPE html>", {}},
    {"processing_instruction", "<?xml version=\"1.0\"?>", {}},
    {"comment", "<!-- a=b -->", {}},
    {"digit_first", "<1a b=c>", {}},
    {"blank_first", "< a b>", {}},
    {"empty_tag", "<>", {}},
    {"text", "a=b", {}},
    {"underscore_first", "<_x a=b>", {uq("a", "b")}},
    {"colon_first", "<:x a=b>", {uq("a", "b")}},
    {"high_byte_first", "<\xC3\xA9l a=b>", {uq("a", "b")}},
    {"zero_bytes_raw", std::string("<a b=\"x\0y\" \0c>", 14), {dq("b", std::string("x\0y", 3)), named(std::string("\0c", 2))}},
};

// Holds no state of its own; each row of kSplitCases runs through every TEST_P of this suite, so a
// new row is tested whole, in pieces and through the whole-attribute call at once.
class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, WholeTag) { EXPECT_EQ(attributes_of(GetParam().tag), GetParam().want); }

// Size 1 puts a cut between every two bytes of the tag, so each state of the reader has to survive
// being left and entered again; larger sizes mix cuts with longer runs. The last size is the whole
// tag again, in one piece.
TEST_P(Split, InPiecesOfEverySize) {
    const SplitCase& c = GetParam();
    // Every size opens a fresh reader inside attributes_of, so one failing size does not disturb
    // the next.
    for (std::size_t piece = 1; piece <= c.tag.size(); ++piece) {
        EXPECT_EQ(attributes_of(c.tag, piece), c.want) << "pieces of " << piece;
    }
}

// quarvel_attributes_next_whole gives the same attributes whole, each in one call.
std::vector<Attr> whole_attributes_of(const std::string& tag, bool decode, int rules = QUARVEL_RULES_LISTING) {
    quarvel_attributes* reader = nullptr;
    EXPECT_EQ(quarvel_attributes_open(&reader), QUARVEL_OK);
    EXPECT_EQ(quarvel_attributes_set_rules(reader, rules), QUARVEL_OK);
    // Flags of 0 say that the tag is complete, which quarvel_attributes_next_whole needs: it
    // refuses a tag that was fed as TRUNCATED.
    EXPECT_EQ(quarvel_attributes_feed(reader, tag.data(), tag.size(), 0), QUARVEL_OK);
    // Without decoding, the tag's own size is the smallest buffer the call accepts, so this tests
    // the limit itself. Decoded text can be longer than its source, so decoding needs the larger
    // bound.
    std::vector<char> buffer(decode ? QUARVEL_DECODE_MAX(tag.size()) : tag.size());
    std::vector<Attr> got;
    quarvel_attribute a;
    int status;
    while ((status = quarvel_attributes_next_whole(reader, &a, buffer.data(), buffer.size(), decode)) ==
           QUARVEL_ATTRIBUTE) {
        EXPECT_EQ(a.flags, 0u);
        // Compares the pointers, not the text: the name must lie at the start of the caller's
        // buffer. The next call writes there again, which is why each attribute is copied into
        // `got` before the loop goes on.
        EXPECT_EQ(a.name, buffer.data());
        // A null value pointer means no value and must not be handed to std::string; an empty
        // value has a pointer and a length of 0.
        got.push_back({std::string(a.name, a.name_length), a.value != nullptr,
                       a.value != nullptr ? std::string(a.value, a.value_length) : "", a.quote});
    }
    EXPECT_EQ(status, QUARVEL_END);
    quarvel_attributes_close(reader);
    return got;
}

TEST_P(Split, WholeTagAttributesWholeInOneCallEach) {
    EXPECT_EQ(whole_attributes_of(GetParam().tag, false), GetParam().want);
}

TEST(Attributes, WholeValueDecodedAcrossItsLineEnds) {
    // The line feed splits the value into three parts (the feed given as a blank of its own),
    // and they come back joined and decoded.
    EXPECT_EQ(whole_attributes_of("<a href=\"x&amp;\ny&lt;\" b>", true),
              (std::vector<Attr>{dq("href", "x& y<"), named("b")}));
    // Without decoding the reference stays as written but the line feed is still a blank, so the
    // blank comes from the listing rules and not from the decoder.
    EXPECT_EQ(whole_attributes_of("<a href=\"x&amp;\ny\">", false), std::vector<Attr>{dq("href", "x&amp; y")});
    // Under the HTML and XML rules the line feed stays, in the one part of the value.
    for (const int rules : {QUARVEL_RULES_HTML, QUARVEL_RULES_XML}) {
        EXPECT_EQ(whole_attributes_of("<a href=\"x&amp;\ny&lt;\" b>", true, rules),
                  (std::vector<Attr>{dq("href", "x&\ny<"), named("b")}));
    }
}

TEST(Attributes, WholeRefusesPiecesAndSmallBuffersReadingNothing) {
    quarvel_attributes* reader = nullptr;
    ASSERT_EQ(quarvel_attributes_open(&reader), QUARVEL_OK);
    const std::string tag = "<a b=c>";
    char buffer[64];
    quarvel_attribute a;
    ASSERT_EQ(quarvel_attributes_feed(reader, tag.data(), tag.size(), 0), QUARVEL_OK);
    // The limit is measured by the tag, not by the attribute: name and value take 2 bytes here,
    // yet 6 are refused because the tag has 7.
    EXPECT_EQ(quarvel_attributes_next_whole(reader, &a, buffer, tag.size() - 1, 0), QUARVEL_ERROR_BUFFER_TOO_SMALL);
    // The 7 bytes that do for plain copying are too few once decoding is asked for, although this
    // value holds no reference: the bound is checked before anything is decoded.
    EXPECT_EQ(quarvel_attributes_next_whole(reader, &a, buffer, tag.size(), 1), QUARVEL_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(quarvel_attributes_next_whole(reader, &a, nullptr, 8, 0), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_attributes_next_whole(reader, nullptr, buffer, 8, 0), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_attributes_next_whole(nullptr, &a, buffer, 8, 0), QUARVEL_ERROR_NULL_ARGUMENT);
    // Nothing was read: the attribute comes whole now.
    ASSERT_EQ(quarvel_attributes_next_whole(reader, &a, buffer, tag.size(), 0), QUARVEL_ATTRIBUTE);
    EXPECT_EQ(std::string(a.name, a.name_length) + "=" + std::string(a.value, a.value_length), "b=c");
    // A new tag may be fed although the one before was not read to its QUARVEL_END. This one is
    // cut behind the '=', so its value may still be to come and the attribute cannot be given
    // whole, however large the buffer.
    ASSERT_EQ(quarvel_attributes_feed(reader, "<a b=", 5, QUARVEL_TRUNCATED), QUARVEL_OK);
    EXPECT_EQ(quarvel_attributes_next_whole(reader, &a, buffer, sizeof buffer, 0), QUARVEL_ERROR_BAD_ARGUMENT);
    quarvel_attributes_close(reader);
}

// Each row gets its own test, named after the row and not numbered, so a failure points at the row
// and inserting one does not rename the others.
INSTANTIATE_TEST_SUITE_P(Table, Split, ::testing::ValuesIn(kSplitCases),
                         [](const auto& c) { return std::string(c.param.name); });

// Under the HTML and XML rules a value is as the lexer's tags hold it: it ends at its own
// quote, a '>' and a line feed inside it are its bytes, and a directive is nothing special.
const SplitCase kMarkupCases[] = {
    {"quoted_gt_both_quotes", "<a href=\"x>y\" title='p>q'>", {dq("href", "x>y"), sq("title", "p>q")}},
    {"line_feeds_stay", "<a title=\"x\ny\" alt='\n\n'>", {dq("title", "x\ny"), sq("alt", "\n\n")}},
    {"line_feed_ends_an_unquoted_value", "<a b=x\nc=d>", {uq("b", "x"), uq("c", "d")}},
    {"lt_in_an_unquoted_value", "<a b=<c>", {uq("b", "<c")}},
    {"directive_is_no_value_of_its_own", "<a href=\"<!--#echo var=\"u\" -->",
     {dq("href", "<!--#echo var="), named("u\""), named("--")}},
    {"duplicates_kept_in_order", "<a b=1 b=2>", {uq("b", "1"), uq("b", "2")}},
    // Tags of a caller's own that no lexer's tag under these rules is like.
    {"gt_before_the_end_is_a_byte", "<a b=c>d>", {uq("b", "c>d")}},
    {"quote_left_open_runs_to_the_end", "<a b='c d>", {sq("b", "c d")}},
    {"cr_lf_in_a_value_stay", "<a b=\"x\r\ny\" c>", {dq("b", "x\r\ny"), named("c")}},
    {"zero_byte_in_a_value", std::string("<a b=x\0y c>", 11), {uq("b", std::string("x\0y", 3)), named("c")}},
};

// A suite apart from Split, because its rows expect other results: the directive in double quotes,
// one value under the listing rules, falls apart here at the inner quote into a value and the
// names `u"` and "--".
class MarkupSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(MarkupSplit, InPiecesOfEverySizeUnderBothRules) {
    const SplitCase& c = GetParam();
    for (const int rules : {QUARVEL_RULES_HTML, QUARVEL_RULES_XML}) {
        // Starts at 0, which attributes_of takes as the whole tag, so the uncut reading is covered
        // here too and needs no test of its own.
        for (std::size_t piece = 0; piece <= c.tag.size(); ++piece) {
            EXPECT_EQ(attributes_of(c.tag, piece, nullptr, rules), c.want) << "rules " << rules << ", pieces of " << piece;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MarkupSplit, ::testing::ValuesIn(kMarkupCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(Attributes, RulesRefusedWhenUnknown) {
    quarvel_attributes* reader = nullptr;
    ASSERT_EQ(quarvel_attributes_open(&reader), QUARVEL_OK);
    // 3 is none of the known rule sets and has to be refused, not quietly read as one of them.
    EXPECT_EQ(quarvel_attributes_set_rules(reader, 3), QUARVEL_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(quarvel_attributes_set_rules(nullptr, QUARVEL_RULES_HTML), QUARVEL_ERROR_NULL_ARGUMENT);
    quarvel_attributes_close(reader);
}

TEST(Attributes, ElementNameAsWritten) {
    quarvel_attributes* reader = nullptr;
    ASSERT_EQ(quarvel_attributes_open(&reader), QUARVEL_OK);
    const std::string tag = "<Svg:Rect x=1>";
    ASSERT_EQ(quarvel_attributes_feed(reader, tag.data(), tag.size(), 0), QUARVEL_OK);
    quarvel_attribute part;
    // The name is asked for once the first attribute has been read, as the tests here do
    // throughout.
    ASSERT_EQ(quarvel_attributes_next(reader, &part), QUARVEL_ATTRIBUTE);
    const char* name = nullptr;
    size_t length = 0;
    EXPECT_EQ(quarvel_attributes_element(reader, &name, &length), QUARVEL_OK);
    // Built from pointer and length; the length alone says where the name ends. The colon belongs
    // to the name and the case is kept.
    EXPECT_EQ(std::string(name, length), "Svg:Rect");
    // An end tag has none.
    ASSERT_EQ(quarvel_attributes_feed(reader, "</p>", 4, 0), QUARVEL_OK);
    EXPECT_EQ(quarvel_attributes_next(reader, &part), QUARVEL_END);
    EXPECT_EQ(quarvel_attributes_element(reader, &name, &length), QUARVEL_OK);
    EXPECT_EQ(length, 0u);
    quarvel_attributes_close(reader);
}

TEST(Attributes, ElementNameLongerThanKeptIsCut) {
    // Ten bytes more than the reader keeps, so the cut is certain. The attribute behind the name
    // must still be found, which shows that the bytes that are not kept are read past all the
    // same.
    const std::string tag = "<" + std::string(QUARVEL_ELEMENT_MAX + 10, 'x') + " a=b>";
    for (const int rules : {QUARVEL_RULES_LISTING, QUARVEL_RULES_HTML, QUARVEL_RULES_XML}) {
        quarvel_attributes* reader = nullptr;
        ASSERT_EQ(quarvel_attributes_open(&reader), QUARVEL_OK);
        ASSERT_EQ(quarvel_attributes_set_rules(reader, rules), QUARVEL_OK);
        ASSERT_EQ(quarvel_attributes_feed(reader, tag.data(), tag.size(), 0), QUARVEL_OK);
        quarvel_attribute part;
        ASSERT_EQ(quarvel_attributes_next(reader, &part), QUARVEL_ATTRIBUTE);
        const char* name = nullptr;
        size_t length = 0;
        // The result is 1 here where a name that fits gives QUARVEL_OK; with it a caller can tell
        // a cut name from one of exactly QUARVEL_ELEMENT_MAX bytes.
        EXPECT_EQ(quarvel_attributes_element(reader, &name, &length), 1) << rules;
        EXPECT_EQ(length, static_cast<size_t>(QUARVEL_ELEMENT_MAX)) << rules;
        quarvel_attributes_close(reader);
    }
}

TEST(Attributes, ValueOfTenThousandBytes) {
    const std::string value(10000, 'v');
    const std::string tag = "<img src=\"" + value + "\" alt=x>";
    const std::vector<Attr> want = {dq("src", value), uq("alt", "x")};
    EXPECT_EQ(attributes_of(tag), want);
    // A few sizes stand for all, as trying each would mean thousands of runs. The tag has 10018
    // bytes, so pieces of 4096 leave a last one of 1826 and spread the value over three parts:
    // 4086, 4096 and 1818 bytes.
    for (std::size_t piece : {1u, 7u, 4095u, 4096u}) EXPECT_EQ(attributes_of(tag, piece), want) << piece;
}

// A tag of 1000 attributes, read from the lexer's tokens as they come: the lexer cuts it, and
// the reader reads the pieces as one tag.
TEST(Attributes, ThousandAttributesThroughTheLexer) {
    std::string input = "<p>\n<div";
    std::vector<Attr> want;
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        // Names and values both carry the number, so a lost, doubled or swapped attribute shows up
        // in the comparison. The whole tag comes to 16785 bytes.
        input += " data-a" + n + "=\"v" + n + "\"";
        want.push_back(dq("data-a" + n, "v" + n));
    }
    input += ">text";
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_memory(&lexer, input.data(), input.size()), QUARVEL_OK);
    quarvel_attributes* reader = nullptr;
    ASSERT_EQ(quarvel_attributes_open(&reader), QUARVEL_OK);
    std::vector<Attr> got;
    bool open = false;
    int pieces = 0;
    quarvel_token token;
    while (quarvel_next(lexer, &token) == QUARVEL_TOKEN) {
        if (token.kind != QUARVEL_TAG) continue;
        // The token's flags go to the reader as they are: the lexer marks a cut tag with the same
        // TRUNCATED and CONTINUED bits that the reader expects on its pieces.
        ASSERT_EQ(quarvel_attributes_feed(reader, token.bytes, token.length, token.flags), QUARVEL_OK);
        // `got` and `open` live outside the loop, so an attribute cut between two tokens is joined
        // here just as one cut by hand is.
        const int status = take_parts(reader, got, open, nullptr);
        EXPECT_EQ(status, (token.flags & QUARVEL_TRUNCATED) ? QUARVEL_MORE : QUARVEL_END);
        if (token.line == 2) ++pieces;
        // Asked on the first piece only, where the name stands; the later pieces begin somewhere
        // among the attributes.
        if (token.line == 2 && !(token.flags & QUARVEL_CONTINUED)) {
            const char* name = nullptr;
            size_t length = 0;
            quarvel_attributes_element(reader, &name, &length);
            EXPECT_EQ(std::string(name, length), "div");
        }
    }
    // Guards the test itself: had the lexer given the tag in one token, the comparison below would
    // say nothing about joining pieces.
    EXPECT_GT(pieces, 3) << "the lexer cut the tag";
    EXPECT_EQ(got, want);
    quarvel_attributes_close(reader);
    quarvel_close(lexer);
}

// The attributes that the lexer finds in its own pass under the HTML and XML rules: those the
// reader finds in the same tags, with the element's name, for the tags it kept them for (whose
// element then lies in the tag's bytes); a tag of more than 32 attributes is read by the reader.
// Tags of the common shape too: the most names 64 bytes behind an element's name hold, and
// values and names of every kind that shape allows.
TEST(Attributes, SamePassAsTheLexersTagsUnderBothRules) {
    std::string many = "<p";
    std::vector<Attr> many_want;
    // 33 attributes, one more than the lexer keeps for a tag, so this tag must come out right by
    // way of the reader and has `kept` false.
    for (int i = 0; i < 33; ++i) {
        many += " a" + std::to_string(i);
        many_want.push_back(named("a" + std::to_string(i)));
    }
    many += ">";
    std::string names_in_bits = "<q";
    std::vector<Attr> names_in_bits_want;
    // Each name takes 2 bytes with its blank, so 31 of them and the '>' make 63 bytes; one more
    // name would make 65 and pass the 64. The letters start again at 'a' after 26, so five names
    // occur twice and both must be given.
    for (int i = 0; i < 31; ++i) {
        const std::string name(1, static_cast<char>('a' + i % 26));
        names_in_bits += " " + name;
        names_in_bits_want.push_back(named(name));
    }
    names_in_bits += ">";
    struct Tag {
        std::string bytes;
        // Empty for the end tag, which has no element name to report.
        std::string element;
        std::vector<Attr> want;
        // Whether the lexer kept the attributes of this tag from its own pass. It is checked by
        // where the element's name lies, since the attributes have to be the same either way.
        bool kept;
    };
    // A '/' right behind an unquoted value belongs to it ("e= f/>" gives "f/"), while behind a
    // quoted value or a name it only separates, as in "checked/y". Quoted values hold '>', '=',
    // '/' and a line feed, none of which may end the value or the tag.
    const std::vector<Tag> tags = {
        {"<a href=\"x>y\" title='p\nq' b = c d e= f/>", "a",
         {dq("href", "x>y"), sq("title", "p\nq"), uq("b", "c"), named("d"), uq("e", "f/")}, true},
        {"<br/>", "br", {}, true},
        {"</a>", "", {}, false},
        {"<img\nsrc=x =y 'z'=\"\" e=>", "img", {uq("src", "x"), named("=y"), dq("'z'", ""), uq("e", "")}, true},
        {"<x:y a=1/ b>", "x:y", {uq("a", "1/"), named("b")}, true},
        {many, "p", many_want, false},
        {names_in_bits, "q", names_in_bits_want, true},
        {"<input x=\"1\" checked/y=\"\"/>", "input", {dq("x", "1"), named("checked"), dq("y", "")}, true},
        {"<a b=\"x=y / z\"c=\"=\" \xc3\xa9>", "a", {dq("b", "x=y / z"), dq("c", "="), named("\xc3\xa9")}, true},
        {"<img alt=\"a > b\" x >", "img", {dq("alt", "a > b"), named("x")}, true},
    };
    std::string page;
    for (const Tag& t : tags) page += t.bytes + "text\n";
    // Puts 100 bytes of text behind the last tag, so that no tag of the table stands at the very
    // end of the input.
    page += std::string(100, 'x');
    for (const int rules : {QUARVEL_RULES_HTML, QUARVEL_RULES_XML}) {
        quarvel_lexer* lexer = nullptr;
        quarvel_attributes* reader = nullptr;
        ASSERT_EQ(quarvel_open_memory(&lexer, page.data(), page.size()), QUARVEL_OK);
        ASSERT_EQ(quarvel_set_rules(lexer, rules), QUARVEL_OK);
        ASSERT_EQ(quarvel_attributes_open(&reader), QUARVEL_OK);
        ASSERT_EQ(quarvel_attributes_set_rules(reader, rules), QUARVEL_OK);
        quarvel_span spans[64];
        // Counts tags across batches, since one batch need not hold the whole page; it is the
        // index into `tags` of the tag expected next.
        std::size_t next = 0;
        int count;
        // Stops at 0 and at an error alike; an error would show in the final count of tags.
        while ((count = quarvel_next_batch_attributes(lexer, spans, 64)) > 0) {
            for (int i = 0; i < count; ++i) {
                if (spans[i].kind != QUARVEL_TAG) continue;
                // Checked before the lookup below, so that an extra tag from the lexer ends the
                // test and does not index past the table.
                ASSERT_LT(next, tags.size());
                const Tag& t = tags[next++];
                EXPECT_EQ(std::string(spans[i].bytes, spans[i].length), t.bytes);
                ASSERT_EQ(quarvel_attributes_feed_span(reader, lexer, &spans[i]), QUARVEL_OK);
                std::vector<Attr> got;
                bool open = false;
                // A single call must reach QUARVEL_END, because a span's tag is expected whole
                // here, with no piece to follow.
                EXPECT_EQ(take_parts(reader, got, open, nullptr), QUARVEL_END);
                EXPECT_EQ(got, t.want) << t.bytes;
                const char* name = nullptr;
                size_t length = 0;
                EXPECT_EQ(quarvel_attributes_element(reader, &name, &length), QUARVEL_OK);
                EXPECT_EQ(std::string(name, length), t.element);
                // Compares addresses: for a kept tag the name points into the page's bytes, right
                // behind the '<'. For the end tag and the tag of 33 attributes it must not, so a
                // change in which tags are kept fails here even when the attributes are right.
                EXPECT_EQ(name == spans[i].bytes + 1, t.kept) << t.bytes;
            }
        }
        EXPECT_EQ(next, tags.size());
        quarvel_span none{};
        EXPECT_EQ(quarvel_attributes_feed_span(reader, nullptr, &none), QUARVEL_ERROR_NULL_ARGUMENT);
        EXPECT_EQ(quarvel_attributes_feed_span(reader, lexer, nullptr), QUARVEL_ERROR_NULL_ARGUMENT);
        quarvel_attributes_close(reader);
        quarvel_close(lexer);
    }
}

TEST(Attributes, ErrorsAndEdges) {
    quarvel_attributes* reader = nullptr;
    EXPECT_EQ(quarvel_attributes_open(nullptr), QUARVEL_ERROR_NULL_ARGUMENT);
    ASSERT_EQ(quarvel_attributes_open(&reader), QUARVEL_OK);
    quarvel_attribute part;
    EXPECT_EQ(quarvel_attributes_next(reader, &part), QUARVEL_END) << "before any tag";
    EXPECT_EQ(quarvel_attributes_next(nullptr, &part), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_attributes_next(reader, nullptr), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_attributes_feed(nullptr, "<a>", 3, 0), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_attributes_feed(reader, nullptr, 3, 0), QUARVEL_ERROR_NULL_ARGUMENT);
    // A null pointer is refused only when a length comes with it; with length 0 it is an empty
    // tag, which has no attributes.
    EXPECT_EQ(quarvel_attributes_feed(reader, nullptr, 0, 0), QUARVEL_OK);
    EXPECT_EQ(quarvel_attributes_next(reader, &part), QUARVEL_END);
    // A continued piece must follow a cut one that was read to its end.
    EXPECT_EQ(quarvel_attributes_feed(reader, "b=c>", 4, QUARVEL_CONTINUED), QUARVEL_ERROR_BAD_ARGUMENT);
    ASSERT_EQ(quarvel_attributes_feed(reader, "<a b", 4, QUARVEL_TRUNCATED), QUARVEL_OK);
    // Refused because the piece before has been fed but not yet read to its QUARVEL_MORE. The
    // refusal must leave that piece in place: the next call still finds "b" in it.
    EXPECT_EQ(quarvel_attributes_feed(reader, "=c>", 3, QUARVEL_CONTINUED), QUARVEL_ERROR_BAD_ARGUMENT);
    ASSERT_EQ(quarvel_attributes_next(reader, &part), QUARVEL_ATTRIBUTE);
    EXPECT_EQ(std::string(part.name, part.name_length), "b");
    // The name reaches the cut, so it might go on in the next piece, and a value might follow;
    // hence TRUNCATED although the name turns out to be complete.
    EXPECT_EQ(part.flags, QUARVEL_TRUNCATED);
    EXPECT_EQ(quarvel_attributes_next(reader, &part), QUARVEL_MORE);
    EXPECT_EQ(quarvel_attributes_next(reader, &part), QUARVEL_MORE) << "and again";
    // The extra QUARVEL_LINE_FEED bit on a piece is accepted and does not show up in the flags of
    // the part checked below.
    ASSERT_EQ(quarvel_attributes_feed(reader, "=c>", 3, QUARVEL_CONTINUED | QUARVEL_LINE_FEED), QUARVEL_OK);
    ASSERT_EQ(quarvel_attributes_next(reader, &part), QUARVEL_ATTRIBUTE);
    EXPECT_EQ(part.flags, QUARVEL_CONTINUED);
    EXPECT_EQ(std::string(part.value, part.value_length), "c");
    EXPECT_EQ(quarvel_attributes_next(reader, &part), QUARVEL_END);
    EXPECT_EQ(quarvel_attributes_next(reader, &part), QUARVEL_END) << "and again";
    // The rest of a tag that has none may still be fed.
    ASSERT_EQ(quarvel_attributes_feed(reader, "</a", 3, QUARVEL_TRUNCATED), QUARVEL_OK);
    EXPECT_EQ(quarvel_attributes_next(reader, &part), QUARVEL_END);
    EXPECT_EQ(quarvel_attributes_feed(reader, " x>", 3, QUARVEL_CONTINUED), QUARVEL_OK);
    EXPECT_EQ(quarvel_attributes_next(reader, &part), QUARVEL_END);
    const char* name = nullptr;
    size_t length = 0;
    EXPECT_EQ(quarvel_attributes_element(nullptr, &name, &length), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_attributes_element(reader, nullptr, &length), QUARVEL_ERROR_NULL_ARGUMENT);
    quarvel_attributes_close(reader);
    quarvel_attributes_close(nullptr);
}

// ---- decoding ----

struct DecodeCase {
    // Becomes part of the test's name, as in SplitCase, and is bound by the same rules.
    const char* name;
    // Also placed between double quotes in a tag by ValueInParts, so a row must not contain a
    // double quote or a line feed, which the listing rules would not give back as they are.
    std::string value;
    std::string want;
};

// A name known without its ';' decodes only when no '=', letter or digit follows: "&copy=2" stays,
// "&copy-" decodes, so the parameters of a query keep their names. What does not decode is passed
// on byte for byte. Numbers 0x80 to 0x9F go through a table (150 is 0x96 and gives an en dash),
// and zero, surrogates (57343 is 0xDFFF) and numbers past 0x10FFFF give U+FFFD, also when the
// digits run far beyond 32 bits.
const DecodeCase kDecodeCases[] = {
    {"plain_bytes_pass", "a b\xFF\xC3", "a b\xFF\xC3"},
    {"named_with_semicolon", "&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
    {"named_multi_byte", "&eacute;&hellip;", "\xC3\xA9\xE2\x80\xA6"},
    {"named_of_two_code_points", "&nGt;", "\xE2\x89\xAB\xE2\x83\x92"},
    {"decimal", "&#65;&#66", "AB"},
    {"hex_both_cases", "&#x41;&#X42;&#x6a", "ABj"},
    {"leading_zeros", "&#0000065;&#x000041;", "AA"},
    {"zero_is_replacement", "&#0;&#x0", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"surrogates_are_replacement", "&#xD800;&#57343;", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"past_the_last_code_point", "&#x110000;&#99999999999999;", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"last_code_point", "&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
    {"c1_table_first_and_last", "&#x80;&#x9F;", "\xE2\x82\xAC\xC5\xB8"},
    {"c1_table_en_dash", "&#150;", "\xE2\x80\x93"},
    {"c1_without_a_mapping_stays", "&#x81;&#x8D;", "\xC2\x81\xC2\x8D"},
    {"just_below_and_above_c1", "&#x7F;&#xA0;", "\x7F\xC2\xA0"},
    {"legacy_name_without_semicolon", "&amp &lt", "& <"},
    {"legacy_name_before_equals_stays", "?a=1&copy=2", "?a=1&copy=2"},
    {"legacy_name_before_letter_stays", "&ampx &notit;", "&ampx &notit;"},
    {"legacy_name_before_digit_stays", "&copy2", "&copy2"},
    {"legacy_name_before_other_decodes", "&not.&copy-", "\xC2\xAC.\xC2\xA9-"},
    {"longest_match", "&notin;&notindot;&not;", "\xE2\x88\x89\xE2\x8B\xB5\xCC\xB8\xC2\xAC"},
    {"name_that_needs_its_semicolon", "&hellip &rarr", "&hellip &rarr"},
    {"unknown_name_stays", "&foo; &xyz", "&foo; &xyz"},
    {"lone_ampersands", "& && &; &=", "& && &; &="},
    {"numeric_without_digits_stays", "&# &#; &#x &#x; &#xg", "&# &#; &#x &#x; &#xg"},
    {"ampersand_then_reference", "&&amp;", "&&"},
    {"reference_ends_the_value", "a&amp", "a&"},
    {"longest_name_of_the_table", "&CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},
    {"name_longer_than_any", "&CounterClockwiseContourIntegralX;", "&CounterClockwiseContourIntegralX;"},
    {"case_matters", "&AMP; &Amp;", "& &Amp;"},
};

// Its instantiated tests are listed under Table/Decode, apart from the plain Decode tests further
// down, which use no fixture of their own.
class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, WholeValue) {
    const DecodeCase& c = GetParam();
    // Sized by the public bound, so every row also shows that a buffer of that size is enough.
    std::vector<char> out(QUARVEL_DECODE_MAX(c.value.size()));
    size_t written = 0;
    ASSERT_EQ(quarvel_decode(c.value.data(), c.value.size(), out.data(), out.size(), &written), QUARVEL_OK);
    EXPECT_EQ(std::string(out.data(), written), c.want);
    // Decoding may lengthen a value by a quarter at most, rounded down. "&nGt;" reaches this
    // limit: 5 bytes become 6, and 5 + 5 / 4 is 6.
    EXPECT_LE(written, c.value.size() + c.value.size() / 4);
}

// The value in a tag cut into pieces of every size: a reference cut between two parts is
// decoded with the next one.
TEST_P(Decode, ValueInParts) {
    const DecodeCase& c = GetParam();
    const std::string tag = "<a v=\"" + c.value + "\">";
    // Cuts fall inside references too. With pieces of 11, the value "a&amp" ends its first part
    // behind the 'p', where a ';' could still come; the reference is held back, and '&' comes out
    // with the next part, which adds no bytes of its own.
    for (std::size_t piece = 1; piece <= tag.size(); ++piece) {
        // Fresh for each size, because attributes_of appends to it. The attributes it returns are
        // not needed here; only the decoded text is compared.
        std::string decoded;
        attributes_of(tag, piece, &decoded);
        EXPECT_EQ(decoded, c.want) << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Decode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& c) { return std::string(c.param.name); });

// Under the XML rules only numeric references and the five predefined names decode, a name
// only with its ';'; a number is its code point, with no mending of the old code page's.
TEST(Decode, XmlReferencesUnderTheXmlRules) {
    const std::string tag = "<a v=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&eacute;&copy &amp &#150;\">";
    // "&eacute;" is no predefined name and stays even with its ';', and "&amp " stays for want of
    // one. 150 becomes U+0096, the two bytes C2 96, where the HTML rules give an en dash.
    const std::string want = "&<>\"'AB&eacute;&copy &amp \xC2\x96";
    for (std::size_t piece = 0; piece <= tag.size(); ++piece) {
        std::string decoded;
        attributes_of(tag, piece, &decoded, QUARVEL_RULES_XML);
        EXPECT_EQ(decoded, want) << "pieces of " << piece;
    }
    std::string decoded;
    // The same tag under the HTML rules, so the difference in the result can come only from the
    // rules the reader was given.
    attributes_of(tag, 0, &decoded, QUARVEL_RULES_HTML);
    EXPECT_EQ(decoded, "&<>\"'AB\xC3\xA9\xC2\xA9 & \xE2\x80\x93") << "the HTML rules decode as HTML does";
}

TEST(Decode, BufferTooSmallAndRetried) {
    char out[8];
    size_t written = 0;
    EXPECT_EQ(quarvel_decode("&amp;", 5, out, 0, &written), QUARVEL_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(quarvel_decode("abc", 3, out, 2, &written), QUARVEL_ERROR_BUFFER_TOO_SMALL);
    // Three bytes of output fit a buffer of exactly three; no room for a closing zero byte is
    // asked for.
    EXPECT_EQ(quarvel_decode("abc", 3, out, 3, &written), QUARVEL_OK);
    EXPECT_EQ(written, 3u);
    // Nothing to read and nothing to write, so both pointers may go without a buffer; `written` is
    // still set, to 0.
    EXPECT_EQ(quarvel_decode("", 0, nullptr, 0, &written), QUARVEL_OK);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(quarvel_decode("a", 1, out, 1, nullptr), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_decode(nullptr, 1, out, 1, &written), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_decode("a", 1, nullptr, 1, &written), QUARVEL_ERROR_NULL_ARGUMENT);

    // A part that does not fit leaves the held reference: the same part decodes in a larger buffer.
    quarvel_attributes* reader = nullptr;
    ASSERT_EQ(quarvel_attributes_open(&reader), QUARVEL_OK);
    // The cut falls inside "&amp;": the part's value is "x&am", of which only "x" can be decoded
    // now, while "&am" is held in the reader.
    ASSERT_EQ(quarvel_attributes_feed(reader, "<a v=\"x&am", 10, QUARVEL_TRUNCATED), QUARVEL_OK);
    quarvel_attribute part;
    ASSERT_EQ(quarvel_attributes_next(reader, &part), QUARVEL_ATTRIBUTE);
    ASSERT_EQ(quarvel_attributes_decode(reader, &part, out, sizeof out, &written), QUARVEL_OK);
    EXPECT_EQ(std::string(out, written), "x");
    ASSERT_EQ(quarvel_attributes_next(reader, &part), QUARVEL_MORE);
    ASSERT_EQ(quarvel_attributes_feed(reader, "p;yz\">", 6, QUARVEL_CONTINUED), QUARVEL_OK);
    ASSERT_EQ(quarvel_attributes_next(reader, &part), QUARVEL_ATTRIBUTE);
    // The held "&am" and this part's "p;yz" make "&yz", 3 bytes, one more than the buffer. Had the
    // failed call used up the held bytes, the retry below would give "p;yz".
    EXPECT_EQ(quarvel_attributes_decode(reader, &part, out, 2, &written), QUARVEL_ERROR_BUFFER_TOO_SMALL);
    ASSERT_EQ(quarvel_attributes_decode(reader, &part, out, sizeof out, &written), QUARVEL_OK);
    EXPECT_EQ(std::string(out, written), "&yz");
    EXPECT_EQ(quarvel_attributes_decode(nullptr, &part, out, sizeof out, &written), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_attributes_decode(reader, nullptr, out, sizeof out, &written), QUARVEL_ERROR_NULL_ARGUMENT);
    quarvel_attributes_close(reader);
}

TEST(Decode, BoundHoldsForTheMostGrowingReferences) {
    std::string value;
    // Each reference is 5 bytes long and decodes to two code points of 3 bytes each, so 5000 bytes
    // grow to 6000. Repeating it shows that the bound holds for the sum and not only for one
    // reference.
    for (int i = 0; i < 1000; ++i) value += "&nGt;";
    std::vector<char> out(QUARVEL_DECODE_MAX(value.size()));
    size_t written = 0;
    ASSERT_EQ(quarvel_decode(value.data(), value.size(), out.data(), out.size(), &written), QUARVEL_OK);
    EXPECT_EQ(written, 6000u);
}

}  // namespace
