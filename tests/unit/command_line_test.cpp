// SPDX-License-Identifier: MIT
// The option scan and the choice of names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "common/settings.h"

namespace {

// What a command line comes to: a listing of two names, the usage text, or a joined name
// refused whole for being too long.
enum class Outcome { list, usage, too_long };

// The names are owned strings, so a result outlives the argument words it was parsed from.
struct Parsed {
    Outcome outcome;
    std::string input, output;  // for a refused name: its whole text as the input
    int debug, number, verb;
};

// Runs one command line through parse_command_line as main would receive it, with a program name
// in front and a null pointer behind. The words come by value because the argument vector needs
// writable characters.
Parsed parse(std::vector<std::string> words) {
    // The settings are run-wide, so without this reset a -v in one case would still show in the
    // next.
    debug_level = number_lines = verbose = 0;
    words.insert(words.begin(), "quarvel");
    std::vector<char*> argv;
    // The pointers are taken only after the program name went in: that insertion may move the
    // strings and leave earlier pointers dangling.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The count comes from words, not argv, so the closing null pointer is not counted: for "a"
    // "b" it is 3.
    const CommandLine line = parse_command_line(static_cast<int>(words.size()), argv.data());
    // Names may point into argv; copy them before the words go away.
    if (line.too_long_name != nullptr) {
        return {Outcome::too_long, line.too_long_name, "", debug_level, number_lines, verbose};
    }
    return {line.valid ? Outcome::list : Outcome::usage, line.input_name, line.output_name,
            debug_level, number_lines, verbose};
}

// One row of the table. For a usage outcome the two names are not compared, but the three settings
// are: "-v" alone ends in usage and still leaves verb at 1.
struct LineCase {
    std::vector<std::string> words;
    Outcome outcome;
    std::string input;  // for too_long: the whole joined text
    std::string output;
    int debug, number, verb;
};

std::string w(std::size_t n, char c) { return std::string(n, c); }
// Each word has six characters, word00 to word39; the padding zero keeps the joined length easy to
// work out.
std::vector<std::string> forty_words() {
    std::vector<std::string> v;
    for (int i = 0; i < 40; ++i) v.push_back((i < 10 ? "word0" : "word") + std::to_string(i));
    return v;
}
std::string forty_joined() {  // 40 * 6 characters and 39 blanks: 279
    std::string s;
    // The blank goes in only when something precedes it, so the text has no leading blank.
    for (auto& x : forty_words()) s += (s.empty() ? "" : " ") + x;
    return s;
}
// Appends each further list in argument order to its own copy of the first, so a row can put "-"
// before or after the forty words.
template <class... T>
std::vector<std::string> cat(std::vector<std::string> a, T... more) {
    (a.insert(a.end(), more.begin(), more.end()), ...);
    return a;
}

constexpr Outcome ok = Outcome::list, usage = Outcome::usage, too_long = Outcome::too_long;

// Built once, on the first call, and handed out by reference.
const std::vector<LineCase>& cases() {
    // Options count only before the first name: in "-v" "a" "-n" the last word is the output. A
    // leading "-" joins all later words into the output, and a trailing one joins all earlier
    // words into the input; with both, the leading one wins, so three dashes give "- -". Each gap
    // adds one blank, even around an empty word: 261 + 1 + 1 makes 263 and passes, 262 + 1 + 1
    // makes 264 and is refused.
    static const std::vector<LineCase> k = {
        {{}, usage, "", "", 0, 0, 0},
        {{"-v"}, usage, "", "", 0, 0, 1},
        {{"-v", "-n", "-d"}, usage, "", "", 1, 1, 1},
        {{"-d=63"}, usage, "", "", 63, 0, 0},
        {{"a"}, ok, "a", "-", 0, 0, 0},
        {{"a", "b"}, ok, "a", "b", 0, 0, 0},
        {{"a", "b", "c"}, usage, "", "", 0, 0, 0},
        {{"-"}, ok, "-", "-", 0, 0, 0},
        {{"-", "-"}, ok, "-", "-", 0, 0, 0},
        {{"-", "out"}, ok, "-", "out", 0, 0, 0},
        {{"-", "my", "out", "file"}, ok, "-", "my out file", 0, 0, 0},
        {{"my", "in", "file", "-"}, ok, "my in file", "-", 0, 0, 0},
        {{"a", "-"}, ok, "a", "-", 0, 0, 0},
        {{"-", "-", "-"}, ok, "-", "- -", 0, 0, 0},
        {{"a", "-", "-"}, ok, "a -", "-", 0, 0, 0},
        {{"a", "-", "b"}, usage, "", "", 0, 0, 0},
        {{"a", "-v"}, ok, "a", "-v", 0, 0, 0},
        {{"-v", "a", "-n"}, ok, "a", "-n", 0, 0, 1},
        {{"a", "-v", "-n"}, usage, "", "", 0, 0, 0},
        {{"-", "a", "-v"}, ok, "-", "a -v", 0, 0, 0},
        {{"-x", "a"}, ok, "-x", "a", 0, 0, 0},
        {{"--", "a"}, ok, "--", "a", 0, 0, 0},
        {{"-D", "a"}, ok, "a", "-", 1, 0, 0},
        {{"-d=", "a"}, ok, "a", "-", 1, 0, 0},
        {{"-d=abc", "a"}, ok, "a", "-", 0, 0, 0},
        {{"-d=12abc", "a"}, ok, "a", "-", 12, 0, 0},
        {{"-d=-3", "a"}, ok, "a", "-", -3, 0, 0},
        {{"-d=+5", "a"}, ok, "a", "-", 5, 0, 0},
        {{"-d= 7", "a"}, ok, "a", "-", 7, 0, 0},
        {{"-d5", "a"}, ok, "a", "-", 1, 0, 0},
        {{"-d", "7", "a"}, ok, "7", "a", 1, 0, 0},
        {{"-d=5", "-d", "a"}, ok, "a", "-", 1, 0, 0},
        {{"-d", "-d=5", "a"}, ok, "a", "-", 5, 0, 0},
        {{"-nv", "a"}, ok, "a", "-", 0, 1, 0},
        {{"-VERBOSE", "a"}, ok, "a", "-", 0, 0, 1},
        {{"-V", "-N", "-D=32", "in file", "out file"}, ok, "in file", "out file", 32, 1, 1},
        // A joined name longer than 263 characters is refused whole, never cut; a name taken
        // as it is may be of any length.
        {{w(300, 'x'), "-"}, too_long, w(300, 'x'), "", 0, 0, 0},
        {{"-", w(300, 'x')}, too_long, w(300, 'x'), "", 0, 0, 0},
        {{w(300, 'x')}, ok, w(300, 'x'), "-", 0, 0, 0},
        {{w(300, 'x'), w(300, 'y')}, ok, w(300, 'x'), w(300, 'y'), 0, 0, 0},
        {{"-", w(263, 'x')}, ok, "-", w(263, 'x'), 0, 0, 0},
        {{w(263, 'x'), "-"}, ok, w(263, 'x'), "-", 0, 0, 0},
        {{"-", w(264, 'x')}, too_long, w(264, 'x'), "", 0, 0, 0},
        {{w(264, 'x'), "-"}, too_long, w(264, 'x'), "", 0, 0, 0},
        {{"-d", "-", w(264, 'x')}, too_long, w(264, 'x'), "", 1, 0, 0},
        {cat({"-"}, forty_words()), too_long, forty_joined(), "", 0, 0, 0},
        {cat(forty_words(), std::vector<std::string>{"-"}), too_long, forty_joined(), "", 0, 0, 0},
        {{"-", w(261, 'x'), "b"}, ok, "-", w(261, 'x') + " b", 0, 0, 0},
        {{"-", w(262, 'x'), "b"}, too_long, w(262, 'x') + " b", "", 0, 0, 0},
        {{"-", w(263, 'x'), "b"}, too_long, w(263, 'x') + " b", "", 0, 0, 0},
        {{"-", w(261, 'x'), "bc"}, too_long, w(261, 'x') + " bc", "", 0, 0, 0},
        {{"-", w(130, 'x'), "", w(131, 'y')}, ok, "-", w(130, 'x') + "  " + w(131, 'y'), 0, 0, 0},
        {{"-", w(130, 'x'), "", w(132, 'y')}, too_long, w(130, 'x') + "  " + w(132, 'y'), "", 0, 0, 0},
        {{"-", "a", "", "b"}, ok, "-", "a  b", 0, 0, 0},
        {{""}, usage, "", "", 0, 0, 0},
        {{"", "b"}, usage, "", "", 0, 0, 0},
        {{"a", ""}, ok, "a", "", 0, 0, 0},
        {{"-", ""}, ok, "-", "-", 0, 0, 0},
        {{"", "-"}, usage, "", "", 0, 0, 0},
    };
    return k;
}

// Runs every row through parse. The checks are EXPECT ones, so a failing row does not hide those
// after it.
TEST(CommandLine, NamesAndSettingsTable) {
    for (const auto& c : cases()) {
        std::string shown;
        // Brackets make an empty word visible as [], and words above 20 characters shrink to their
        // first 8 so that 300-character names do not flood the message.
        for (auto& x : c.words) shown += "[" + (x.size() > 20 ? x.substr(0, 8) + "..." : x) + "]";
        const Parsed p = parse(c.words);
        EXPECT_EQ(p.outcome, c.outcome) << shown;
        if (c.outcome != Outcome::usage) {
            EXPECT_EQ(p.input, c.input) << shown;
        }
        // A refused name has no output to compare; its text was already checked as the input.
        if (c.outcome == Outcome::list) {
            EXPECT_EQ(p.output, c.output) << shown;
        }
        // Checked for every outcome, because options take effect even when the names are then
        // rejected.
        EXPECT_EQ(p.debug, c.debug) << shown;
        EXPECT_EQ(p.number, c.number) << shown;
        EXPECT_EQ(p.verb, c.verb) << shown;
    }
}

TEST(CommandLine, DebugValueKeepsTheLow32Bits) {
    // 99999999999 less 23 times 4294967296 leaves 1215752191, which still fits a positive int.
    EXPECT_EQ(decimal_value("99999999999"), 1215752191);
    EXPECT_EQ(decimal_value("2147483647"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so negating it would not
    // give an int constant.
    EXPECT_EQ(decimal_value("-2147483648"), -2147483647 - 1);
    // One above the largest int sets only the top bit, which reads as the smallest int.
    EXPECT_EQ(decimal_value("2147483648"), -2147483647 - 1);
    EXPECT_EQ(decimal_value("4294967296"), 0);
    EXPECT_EQ(decimal_value("-1"), -1);
    // 40 digits: 10^40 is a multiple of 2^32, so 10^40 - 1 leaves all 32 bits set.
    EXPECT_EQ(decimal_value("9999999999999999999999999999999999999999"), -1);
    // The low 32 bits are 3460238034; the top bit is set, so the result is that less 4294967296.
    EXPECT_EQ(decimal_value("1234567890123456789012345678901234567890"), -834729262);
    // Leading white space and one sign are accepted, and the first character that is no digit ends
    // the number.
    EXPECT_EQ(decimal_value(" \t\n+12x"), 12);
    // The second sign is no digit, so no digits are read and the value is 0.
    EXPECT_EQ(decimal_value("--5"), 0);
    EXPECT_EQ(decimal_value(""), 0);
}

}  // namespace
