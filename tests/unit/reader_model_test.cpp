// SPDX-License-Identifier: MIT
// reader_model_test.cpp - XML_fgets checked against the plain reference reader.
//
// The reference reader (support/reference_reader.h) is first held to the documented
// examples, worked out by hand. Then both readers run over many generated inputs and must
// agree on every call: returned count, bytes, token flags, line and tag state. The inputs
// are seeded, so a failure names its shape and seed and can be rebuilt exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/settings.h"
#include "support/reference_reader.h"
#include "support/scratch_stream.h"
#include "support/call_capture.h"
#include "program/token_state.h"
#include "program/xml_fgets.h"

using namespace model;

namespace {

std::string rep(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

const std::string nul(1, '\0');

// ---------------------------------------------------------------------------------------
// The reference reader on the documented examples.

// What one call must report. `flags` lists the set flags: T tag, C comment, t truncated,
// c continued, E end of input; text has none of T and C.
struct Want {
    const char* flags;
    std::string bytes;
    std::int64_t line;
};

struct ExampleCase {
    const char* name;
    std::string input;
    std::vector<Want> want;
};

int flag(const char* flags, char letter) { return std::strchr(flags, letter) != nullptr ? 1 : 0; }

std::string explain(const std::vector<Tok>& got) {
    std::ostringstream out;
    for (std::size_t i = 0; i < got.size(); ++i) out << "  [" << i << "] " << got[i] << '\n';
    return out.str();
}

::testing::AssertionResult matches(const std::vector<Tok>& got, const std::vector<Want>& want) {
    if (got.size() != want.size()) {
        return ::testing::AssertionFailure() << got.size() << " calls, want " << want.size()
                                             << ":\n" << explain(got);
    }
    for (std::size_t i = 0; i < got.size(); ++i) {
        const Tok& g = got[i];
        const Want& w = want[i];
        const bool same = g.count == static_cast<int>(w.bytes.size()) && g.bytes == w.bytes &&
                          g.terminated && g.kept_in_bounds && g.is_tag == flag(w.flags, 'T') &&
                          g.in_comment == flag(w.flags, 'C') &&
                          g.truncated == flag(w.flags, 't') &&
                          g.continued == flag(w.flags, 'c') && g.at_eof == flag(w.flags, 'E') &&
                          g.line == w.line;
        if (!same) {
            return ::testing::AssertionFailure()
                   << "call " << i << " wants flags \"" << w.flags << "\" line " << w.line
                   << " \"" << escape_bytes(w.bytes) << "\"\n" << explain(got);
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<ExampleCase> documented_examples() {
    const std::string words = rep("abcdefghi ", 400);
    const std::string letters = rep("x", 4088);
    return {
        {"text_tag_text", "a<b>c", {{"", "a", 1}, {"T", "<b>", 1}, {"", "c", 1}, {"E", "", 1}}},
        {"tags_back_to_back", "<a><b></b></a>",
         {{"T", "<a>", 1}, {"T", "<b>", 1}, {"T", "</b>", 1}, {"T", "</a>", 1}, {"E", "", 1}}},
        {"crlf_and_lone_cr", "one\r\ntwo\rthree\n",
         {{"", "one\n", 1}, {"", "two\n", 2}, {"", "three\n", 3}, {"E", "", 4}}},
        {"crlf_across_windows", rep("a", 127) + "\r\nb\r",
         {{"", rep("a", 127) + "\n", 1}, {"", "b\n", 2}, {"E", "", 3}}},
        {"empty_input", "", {{"E", "", 1}}},
        {"input_ends_in_tag", "<a href=x", {{"T", "<a href=x", 1}, {"TE", "", 1}}},
        {"length_limit_cut", rep("x", 5000) + "\n",
         {{"t", rep("x", 4095), 1}, {"c", rep("x", 905) + "\n", 1}, {"E", "", 2}}},
        {"cut_right_before_tag", rep("y", 4095) + "<a>",
         {{"t", rep("y", 4095), 1}, {"c", "", 1}, {"T", "<a>", 1}, {"E", "", 1}}},
        {"byte_ff_is_ordinary", "ab\xFF" "cd\n", {{"", "ab\xFF" "cd\n", 1}, {"E", "", 2}}},
        {"zero_byte_is_stored", "a" + nul + "b\n", {{"", "a" + nul + "b\n", 1}, {"E", "", 2}}},
        {"line_ends_in_tag_are_blanks", "<a\nhref=x\r\n>t\n",
         {{"T", "<a href=x >", 1}, {"", "t\n", 3}, {"E", "", 4}}},
        {"line_feed_at_two_thirds_cuts_tag", "<" + rep("q", 2729) + "\nq>",
         {{"Tt", "<" + rep("q", 2729) + "\n", 1}, {"Tc", "q>", 2}, {"E", "", 2}}},
        {"line_feed_before_two_thirds_is_blank", "<" + rep("q", 2728) + "\nq>",
         {{"T", "<" + rep("q", 2728) + " q>", 1}, {"E", "", 2}}},
        {"comment_then_text", "<!-- note -->x\n",
         {{"C", "<!-- note -->", 1}, {"", "x\n", 1}, {"E", "", 2}}},
        {"comment_over_three_lines", "<!-- line1\nline2\r\n-->after\n",
         {{"Ct", "<!-- line1\n", 1},
          {"Ctc", "line2\n", 2},
          {"Cc", "-->", 3},
          {"", "after\n", 3},
          {"E", "", 4}}},
        {"white_space_between_dashes_and_gt", "<!-- k --  \t>x",
         {{"C", "<!-- k --  \t>", 1}, {"", "x", 1}, {"E", "", 1}}},
        {"vertical_tab_is_white_space", "<!-- k --\v>x",
         {{"C", "<!-- k --\v>", 1}, {"", "x", 1}, {"E", "", 1}}},
        {"byte_a0_is_not_white_space", "<!-- k --\xA0>x",
         {{"Ct", "<!-- k --\xA0>x", 1}, {"CtcE", "", 1}}},
        {"gt_inside_comment", "<!-- a > b -->z",
         {{"C", "<!-- a > b -->", 1}, {"", "z", 1}, {"E", "", 1}}},
        {"dashes_of_previous_line_do_not_close", "<!-- a --\n>z",
         {{"Ct", "<!-- a --\n", 1}, {"Ctc", ">z", 2}, {"CtcE", "", 2}}},
        {"shortest_comment", "<!-->x", {{"C", "<!-->", 1}, {"", "x", 1}, {"E", "", 1}}},
        {"directive_outside_tag", "a <!--#echo --> b\n",
         {{"", "a ", 1}, {"C", "<!--#echo -->", 1}, {"", " b\n", 1}, {"E", "", 2}}},
        {"directive_inside_tag", "<a href=<!--#echo var=X -->>link</a>",
         {{"T", "<a href=<!--#echo var=X -->>", 1},
          {"", "link", 1},
          {"T", "</a>", 1},
          {"E", "", 1}}},
        {"two_directives_inside_tag", "<img src=<!--#a -->/<!--#b -->>",
         {{"T", "<img src=<!--#a -->/<!--#b -->>", 1}, {"E", "", 1}}},
        {"quoted_directive_inside_tag", "<a href=\"<!--#echo -->\">",
         {{"T", "<a href=\"<!--#echo -->\">", 1}, {"E", "", 1}}},
        {"gt_without_dashes_ends_tag", "<a b=<!--#x>y",
         {{"T", "<a b=<!--#x>", 1}, {"", "y", 1}, {"E", "", 1}}},
        {"input_ends_in_open_directive", "<a b=<!--#x --",
         {{"T", "<a b=<!--#x --", 1}, {"TE", "", 1}}},
        {"unclosed_comment", "<!-- abc", {{"Ct", "<!-- abc", 1}, {"CtcE", "", 1}}},
        {"text_cut_at_blank", words + "\n",
         {{"", words.substr(0, 2740), 1}, {"", words.substr(2740) + "\n", 1}, {"E", "", 2}}},
        {"open_quote_defers_cut", "\"" + words + "\n",
         {{"", ("\"" + words).substr(0, 3521), 1},
          {"", ("\"" + words).substr(3521) + "\n", 1},
          {"E", "", 2}}},
        {"blank_past_two_thirds_cuts", rep("w", 2731) + " y\n",
         {{"", rep("w", 2731) + " ", 1}, {"", "y\n", 1}, {"E", "", 2}}},
        {"blank_at_two_thirds_does_not_cut", rep("w", 2730) + " y\n",
         {{"", rep("w", 2730) + " y\n", 1}, {"E", "", 2}}},
        {"tag_cut_at_blank", "<t " + words + ">",
         {{"Tt", ("<t " + words).substr(0, 2733), 1},
          {"Tc", ("<t " + words).substr(2733) + ">", 1},
          {"E", "", 1}}},
        {"quote_in_tag_defers_cut", "<t a=\"" + words + ">",
         {{"Tt", ("<t a=\"" + words).substr(0, 3516), 1},
          {"Tc", ("<t a=\"" + words).substr(3516) + ">", 1},
          {"E", "", 1}}},
        {"dash_held_back_at_4093", "<!--" + rep("x", 4089) + "-->x",
         {{"Ct", "<!--" + rep("x", 4089), 1}, {"Cc", "-->", 1}, {"", "x", 1}, {"E", "", 1}}},
        {"dash_held_back_at_4094", "<!--" + rep("x", 4090) + "-->x",
         {{"Ct", "<!--" + rep("x", 4090), 1}, {"Cc", "-->", 1}, {"", "x", 1}, {"E", "", 1}}},
        {"comment_fills_buffer_exactly", "<!--" + letters + "-->x",
         {{"C", "<!--" + letters + "-->", 1}, {"", "x", 1}, {"E", "", 1}}},
        {"three_dashes_fill_buffer", "<!--" + letters + "--->x",
         {{"Ct", "<!--" + letters + "---", 1}, {"Ctc", ">x", 1}, {"CtcE", "", 1}}},
        {"blank_cut_separates_dashes_from_gt", "<!--" + rep("z", 2800) + "-- >x",
         {{"Ct", "<!--" + rep("z", 2800) + "-- ", 1}, {"Ctc", ">x", 1}, {"CtcE", "", 1}}},
    };
}

void PrintTo(const ExampleCase& example, std::ostream* out) { *out << example.name; }

class ReferenceReaderExample : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ReferenceReaderExample, GivesTheDocumentedTokens) {
    EXPECT_TRUE(matches(read_all(reference_fgets, GetParam().input), GetParam().want));
}

INSTANTIATE_TEST_SUITE_P(Documented, ReferenceReaderExample,
                         ::testing::ValuesIn(documented_examples()),
                         [](const auto& info) { return std::string(info.param.name); });

// Capacities of 1 or less read nothing; buffer[0] exists, and is cleared, only for 1.
TEST(ReferenceReader, TinyCapacitiesReadNothing) {
    for (const int capacity : {1, 0, -1, INT_MIN}) {
        const std::vector<Tok> got = read_all(reference_fgets, "ab", {capacity}, 3);
        ASSERT_EQ(got.size(), 3u) << capacity;
        for (const Tok& tok : got) {
            EXPECT_EQ(tok.count, 0) << capacity;
            EXPECT_TRUE(tok.terminated) << capacity;
            EXPECT_TRUE(tok.kept_in_bounds) << capacity;
            EXPECT_EQ(tok.truncated, 1) << capacity;
            EXPECT_EQ(tok.continued, 0) << capacity;
            EXPECT_EQ(tok.at_eof, 0) << capacity;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Generated inputs.

// A seeded source of choices. Draws use the generator's raw output only, so an input is
// the same wherever the test runs.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : rng_(seed) {}

    int between(int lo, int hi) {
        return lo + static_cast<int>(rng_() % static_cast<std::uint32_t>(hi - lo + 1));
    }
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <class T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(between(0, static_cast<int>(items.size()) - 1))];
    }

private:
    std::mt19937 rng_;
};

// Pieces that matter to the reader, each one or a few bytes; letters several times over so
// that tokens also grow.
const std::vector<std::string>& soup_pieces() {
    static const std::vector<std::string> pieces = {
        "<", "<", ">", ">", "!", "-", "-", "-", "#", "\"", "\"", " ", " ", "\t", "\f", "\v",
        "\r", "\n", "\n", "\r\n", nul, "\xFF", "\xA0", "'", "a", "b", "x", "Z", "q", "a",
        "<!--", "<!--", "-->", "<!--#", "--", "<a ", "<p>", "-- >"};
    return pieces;
}

std::string soup(Dice& dice, int length) {
    std::string out;
    while (static_cast<int>(out.size()) < length) out += dice.pick(soup_pieces());
    return out;
}

// Overwrites `in` at `pos` with `piece`, growing it if needed; a position before `floor`
// (the token's first byte) is left alone.
void place(std::string& in, int pos, std::size_t floor, const std::string& piece) {
    if (pos < static_cast<int>(floor)) return;
    const auto at = static_cast<std::size_t>(pos);
    if (at > in.size()) return;
    in.replace(at, std::min(piece.size(), in.size() - at), piece);
}

// Where a long token's steering bytes go. Each case concentrates on one region, so that the
// token is not already cut, or closed, before it gets there.
enum class Focus {
    cut_marks,   // blanks and quotes around two thirds and six sevenths of the buffer
    buffer_end,  // dashes, '>' and line ends in the last bytes before the length limit
    everywhere,  // any steering byte at any mark, and some that end the token early
};

// One long token whose length is drawn around the capacity's cut marks, with bytes that
// steer the cuts (quotes, blanks, dashes, directives, line ends) placed at the marks.
std::string long_token_input(Dice& dice, int capacity) {
    static const std::vector<std::string> lead_ins = {
        "", "", "x\n", "<p>", "<!-- c -->", "ab\r\n", rep("k", 120) + "\n"};
    static const std::vector<std::string> heads = {
        "<", "<a ", "<!--", "<!--", "<!--#", "<a href=\"", "<t a=\"", "<a b=<!--#x ", "", "",
        "\"", "<!-- \""};
    static const std::vector<std::string> comment_heads = {"<!--", "<!--#", "<!-- \"", "<!---"};
    // Bytes that neither end nor cut a token, though some change what a later byte does.
    static const std::vector<std::string> quiet = {
        "-", "-", "--", "#", "!", "'", nul, "\xFF", "\xA0", "\v", "<!--#"};
    static const std::vector<std::string> cutting = {"\"", "\"", " ", " ", "\t", "\f"};
    static const std::vector<std::string> ending = {">", "\n", "\r\n", "-->", "<", "\r"};
    static const std::vector<std::string> at_cut_marks = {
        "\"", " ", "\t", "\f", "\v", "\n", "\r\n", "\" \"", " \"", "\" ", "-- ", "\n\""};
    static const std::vector<std::string> at_buffer_end = {
        "-", "-", "--", "-->", "--->", "-- >", "--\t>", "- -", "-x-", "-\r\n-", "--\n>", ">",
        "\n", "\r\n", " ", "\"", "<!--#", "--" + nul};
    static const std::vector<std::string> anywhere = {
        "\"", " ", "\t", "\f", "\v", "\n", "\r\n", "\r", "-", "--", "-->", "--->", "-- >",
        "<!--#", "<!--#x -->", ">", "<", nul, "\xFF", "\" \"", "- -", "-\r\n-", "--\n>"};
    static const std::vector<std::string> tails = {
        "", ">", "-->", "--->", "-- >", "--\t>", "--\n>", "\n", "\r\n", "\r", " x>", "-->x\n",
        "--", "<b>", "\" >"};
    static const std::vector<int> noise_per_mille = {0, 0, 2, 20, 100};

    const auto focus = static_cast<Focus>(dice.between(0, 2));
    std::string in = dice.pick(lead_ins);
    const std::size_t start = in.size();
    // A dash near the length limit matters only in a comment, so aim at comments there.
    const bool comment_head = focus == Focus::buffer_end && dice.chance(70);
    in += comment_head ? dice.pick(comment_heads) : dice.pick(heads);
    const int two_thirds = 2 * capacity / 3;
    const int six_sevenths = 6 * capacity / 7;
    const int lo = focus == Focus::buffer_end ? capacity - 8
                                              : std::max(0, two_thirds - capacity / 128 - 2);
    const int length = dice.between(std::max(lo, 0), capacity + 2);
    const int noise_rate = dice.pick(noise_per_mille);
    while (in.size() - start < static_cast<std::size_t>(length)) {
        if (dice.between(1, 1000) > noise_rate) {
            in += "abcxyz"[dice.between(0, 5)];
        } else if (focus == Focus::buffer_end || dice.chance(50)) {
            in += dice.pick(quiet);
        } else if (focus == Focus::cut_marks || dice.chance(80)) {
            in += dice.pick(cutting);
        } else {
            in += dice.pick(ending);
        }
    }
    const auto put_near = [&](int mark, int spread, const std::vector<std::string>& pieces) {
        place(in, static_cast<int>(start) + mark + dice.between(-spread, spread), start,
              dice.pick(pieces));
    };
    switch (focus) {
    case Focus::cut_marks:
        if (dice.chance(40)) put_near(two_thirds / 2, two_thirds / 2, {"\""});
        for (int k = dice.between(1, 4); k > 0; --k) {
            put_near(dice.chance(50) ? two_thirds : six_sevenths, 3, at_cut_marks);
        }
        break;
    case Focus::buffer_end:
        for (int k = dice.between(1, 3); k > 0; --k) put_near(capacity - 3, 3, at_buffer_end);
        break;
    case Focus::everywhere:
        for (const int mark : {two_thirds, six_sevenths, capacity - 4, capacity - 3,
                               capacity - 2, capacity - 1}) {
            if (dice.chance(50)) put_near(mark, 3, anywhere);
        }
        break;
    }
    in += dice.pick(tails);
    if (dice.chance(30)) in += soup(dice, dice.between(0, 40));
    return in;
}

// One generated case: the input and the capacity of each call (used in turn).
struct Case {
    std::string input;
    std::vector<int> capacities;
    std::size_t max_calls;
};

Case at_one_capacity(std::string input, int capacity) {
    const std::size_t budget = 2 * input.size() + 8;
    return {std::move(input), {capacity}, budget};
}

std::string shown_input(const std::string& input) {
    if (input.size() <= 300) return "\"" + escape_bytes(input) + "\"";
    return std::to_string(input.size()) + " bytes, starting \"" +
           escape_bytes(input.substr(0, 60)) + "\"";
}

// The call, with its bytes cut down to the region around `focus` when the token is long.
std::string shown_call(const Tok& tok, std::size_t focus) {
    if (tok.bytes.size() <= 200) {
        std::ostringstream out;
        out << tok;
        return out.str();
    }
    Tok brief = tok;
    const std::size_t from = focus > 60 ? focus - 60 : 0;
    brief.bytes = tok.bytes.substr(from, 120);
    std::ostringstream out;
    out << brief << "  (bytes " << from << ".. of " << tok.bytes.size() << ", ends \""
        << escape_bytes(tok.bytes.substr(tok.bytes.size() - 20)) << "\")";
    return out.str();
}

std::size_t first_difference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

// Both readers over the same case; on the first call where they differ, the input, that
// call from both readers and the call before it.
::testing::AssertionResult readers_agree(const Case& c) {
    const std::vector<Tok> want = read_all(reference_fgets, c.input, c.capacities, c.max_calls);
    const std::vector<Tok> got = read_all(XML_fgets, c.input, c.capacities, c.max_calls);
    const std::size_t calls = std::max(want.size(), got.size());
    for (std::size_t i = 0; i < calls; ++i) {
        if (i < want.size() && i < got.size() && want[i] == got[i]) continue;
        auto failure = ::testing::AssertionFailure();
        failure << "input " << shown_input(c.input) << "\n  first difference at call " << i;
        if (i > 0) {
            failure << "\n  call " << i - 1 << " (same in both): " << shown_call(want[i - 1], 0);
        }
        if (i >= want.size() || i >= got.size()) {
            failure << "\n  reference made " << want.size() << " calls, XML_fgets " << got.size();
            if (i < want.size()) failure << "\n  reference: " << shown_call(want[i], 0);
            if (i < got.size()) failure << "\n  XML_fgets: " << shown_call(got[i], 0);
            return failure;
        }
        const std::size_t focus = first_difference(want[i].bytes, got[i].bytes);
        failure << "\n  reference: " << shown_call(want[i], focus)
                << "\n  XML_fgets: " << shown_call(got[i], focus);
        return failure;
    }
    return ::testing::AssertionSuccess();
}

// Builds `count` cases of one shape from consecutive seeds and compares the readers on each.
// The first few mismatches are shown in full, the rest only counted.
template <class Make>
void sweep(const char* shape, std::uint32_t first_seed, int count, Make make) {
    int mismatches = 0;
    for (int k = 0; k < count; ++k) {
        const std::uint32_t seed = first_seed + static_cast<std::uint32_t>(k);
        Dice dice(seed);
        const ::testing::AssertionResult agree = readers_agree(make(dice));
        if (agree) continue;
        if (++mismatches <= 3) {
            ADD_FAILURE() << shape << " seed " << seed << ": " << agree.message();
        }
    }
    EXPECT_EQ(mismatches, 0) << shape << ": " << mismatches << " of " << count << " cases differ";
}

TEST(ReaderModel, DocumentedExamplesAgree) {
    for (const ExampleCase& example : documented_examples()) {
        EXPECT_TRUE(readers_agree(at_one_capacity(example.input, 4096))) << example.name;
    }
}

// Tokens of 2,700 to 4,100 bytes in the listing's 4096-byte buffer.
TEST(ReaderModel, LongTokensAtFullCapacity) {
    sweep("long token, capacity 4096", 1000, 3000, [](Dice& dice) {
        std::string in = long_token_input(dice, 4096);
        if (dice.chance(25)) in += long_token_input(dice, 4096);
        return at_one_capacity(std::move(in), 4096);
    });
}

// The same shapes in buffers of 2 to 64 bytes, where the marks lie a few bytes apart.
TEST(ReaderModel, LongTokensAtSmallCapacities) {
    sweep("long token, small capacity", 20000, 12000, [](Dice& dice) {
        const int capacity = dice.between(2, 64);
        std::string in;
        for (int tokens = dice.between(1, 4); tokens > 0; --tokens) {
            in += long_token_input(dice, capacity);
        }
        return at_one_capacity(std::move(in), capacity);
    });
}

// Short inputs made of the bytes that matter, in full and in small buffers.
TEST(ReaderModel, ByteSoup) {
    sweep("byte soup", 50000, 12000, [](Dice& dice) {
        const int capacity = dice.chance(40) ? 4096 : dice.between(2, 64);
        return at_one_capacity(soup(dice, dice.between(0, 400)), capacity);
    });
}

// Line ends, delimiters and dashes at the edges of the 128-byte refill window, where a CR
// is looked past into the next block and a byte is given back before the window's start.
TEST(ReaderModel, LineEndsAcrossWindowEdges) {
    static const std::vector<std::string> edge_pieces = {
        "\r\n", "\r\n", "\r", "\r\r\n", "\r<", "\r>", "\r\n<", "<", ">", "--\r\n>", "\r-",
        "\r\r", "-\r\n", "<!--"};
    static const std::vector<std::string> fillers = {"a", "a", "b", " ", "\"", "-", "<", ">",
                                                      "<!--", "\n", "\r"};
    sweep("window edge", 90000, 5000, [](Dice& dice) {
        std::string in;
        const int length = dice.between(130, 520);
        while (static_cast<int>(in.size()) < length) in += dice.pick(fillers);
        for (const int edge : {128, 256, 384}) {
            place(in, edge + dice.between(-3, 1), 0, dice.pick(edge_pieces));
        }
        // Sometimes the input ends right at, or one byte before, a window edge.
        if (dice.chance(30)) {
            in.resize(static_cast<std::size_t>(128 * dice.between(1, 3) + dice.between(-1, 0)));
        }
        const int capacity = dice.chance(50) ? 4096 : dice.between(2, 40);
        return at_one_capacity(std::move(in), capacity);
    });
}

// The capacity changes from call to call, so that a comment or a cut tag goes on in buffers
// of 2 or 3 bytes, and calls with no usable buffer come in between.
TEST(ReaderModel, CapacityChangesBetweenCalls) {
    static const std::vector<int> capacities = {2, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 33,
                                                4096, 1, 0, -1};
    static const std::vector<std::string> comment_pieces = {
        "<!--", "<!--", "<!--#", "-->", "--", "-", "-", ">", " ", "\t", "\n", "\r\n", "x",
        "y", "z", "\"", "<a ", "<", "#"};
    sweep("changing capacity", 120000, 6000, [](Dice& dice) {
        std::string in;
        const int length = dice.between(0, 200);
        while (static_cast<int>(in.size()) < length) {
            in += dice.chance(70) ? dice.pick(comment_pieces) : dice.pick(soup_pieces());
        }
        std::vector<int> per_call;
        for (int k = dice.between(1, 40); k > 0; --k) per_call.push_back(dice.pick(capacities));
        const std::size_t budget = 4 * in.size() + 64;
        return Case{std::move(in), std::move(per_call), budget};
    });
}

// From a capacity of 2^30 on, two thirds of it no longer fit a 32-bit product. The marks
// then still lie far beyond any short input: line ends in tags stay blanks, blanks never cut.
TEST(ReaderModel, HugeCapacitiesKeepTheirMarks) {
    static const std::vector<int> huge = {1 << 30, 1431655765, INT_MAX};
    for (const int capacity : huge) {
        EXPECT_TRUE(matches(read_all(reference_fgets, "<a\nb c> d e\n", {capacity}, 10),
                            {{"T", "<a b c>", 1}, {"", " d e\n", 2}, {"E", "", 3}}))
            << capacity;
    }
    sweep("huge capacity", 300000, 300, [](Dice& dice) {
        return at_one_capacity(soup(dice, dice.between(0, 300)), dice.pick(huge));
    });
}

TEST(ReaderModel, NullBufferReadsNothing) {
    for (const TokenReader reader : {TokenReader{reference_fgets}, TokenReader{XML_fgets}}) {
        std::FILE* stream = temporary_stream();
        ASSERT_NE(stream, nullptr);
        std::fputs("<a>", stream);
        std::rewind(stream);
        XML_FILE* file = XML_attach(stream);
        ASSERT_NE(file, nullptr);
        xml_continued = 1;
        xml_is_tag = 1;
        EXPECT_EQ(reader(nullptr, 4096, file), 0);
        EXPECT_EQ(xml_truncated, 1);
        EXPECT_EQ(xml_continued, 0);
        EXPECT_EQ(xml_is_tag, 0);
        char buffer[8];
        EXPECT_EQ(reader(buffer, 8, file), 0) << "the empty continuation of the refused call";
        EXPECT_EQ(xml_continued, 1);
        EXPECT_EQ(reader(buffer, 8, file), 3);
        EXPECT_STREQ(buffer, "<a>");
        XML_release(file);
    }
}

// The token trace as written with debug bit 0x20, without the stream-closing trace that any
// debug level adds and whose address differs from run to run.
std::string token_trace(TokenReader reader, const std::string& input, int capacity,
                        std::int32_t level) {
    const std::int32_t saved = debug_level;
    debug_level = level;
    ::testing::internal::CaptureStdout();
    read_all(reader, input, capacity);
    const std::string all = ::testing::internal::GetCapturedStdout();
    debug_level = saved;
    std::istringstream lines(all);
    std::string line;
    std::string kept;
    while (std::getline(lines, line)) {
        if (line.rfind("my_fclose(", 0) != 0) kept += line + "\n";
    }
    return kept;
}

TEST(ReaderModel, TokenTraceOfDocumentedExample) {
    EXPECT_EQ(token_trace(reference_fgets, "<a>b<c>", 4096, 32),
              "XML_gets: l=0 s=\"\"\n"
              "XML_gets: l=3 s=\"<a>\"\n"
              "XML_gets: l=1 s=\"b\"\n"
              "XML_gets: l=3 s=\"<c>\"\n"
              "XML_gets: l=0 s=\"\"\n");
    EXPECT_EQ(token_trace(reference_fgets, "<a>b<c>", 4096, 31), "");
}

TEST(ReaderModel, TokenTracesAgree) {
    int mismatches = 0;
    for (std::uint32_t seed = 200000; seed < 200200; ++seed) {
        Dice dice(seed);
        const int capacity = dice.chance(50) ? 4096 : dice.between(2, 16);
        const std::string in = soup(dice, dice.between(0, 120));
        const std::string want = token_trace(reference_fgets, in, capacity, -1);
        const std::string got = token_trace(XML_fgets, in, capacity, -1);
        if (want != got && ++mismatches <= 3) {
            ADD_FAILURE() << "seed " << seed << " capacity " << capacity << " input "
                          << shown_input(in) << "\nreference:\n" << want << "XML_fgets:\n" << got;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
