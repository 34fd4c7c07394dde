// The option scan and the choice of names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "common/settings.h"

namespace {

struct Parsed {
    bool valid;
    std::string input, output;
    int debug, number, verb;
};

Parsed parse(std::vector<std::string> words) {
    debug_level = number_lines = verbose = 0;
    words.insert(words.begin(), "quarvel");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const CommandLine line = parse_command_line(static_cast<int>(words.size()), argv.data());
    // Names may point into argv; copy them before the words go away.
    return {line.valid, line.input_name, line.output_name, debug_level, number_lines, verbose};
}

struct LineCase {
    std::vector<std::string> words;
    bool valid;
    std::string input;
    std::string output;
    int debug, number, verb;
};

std::string w(std::size_t n, char c) { return std::string(n, c); }
std::vector<std::string> forty_words() {
    std::vector<std::string> v;
    for (int i = 0; i < 40; ++i) v.push_back((i < 10 ? "word0" : "word") + std::to_string(i));
    return v;
}
std::string forty_joined() {
    std::string s;
    for (auto& x : forty_words()) s += (s.empty() ? "" : " ") + x;
    return s.substr(0, 263);
}
template <class... T>
std::vector<std::string> cat(std::vector<std::string> a, T... more) {
    (a.insert(a.end(), more.begin(), more.end()), ...);
    return a;
}

const std::vector<LineCase>& cases() {
    static const std::vector<LineCase> k = {
        {{}, false, "", "", 0, 0, 0},
        {{"-v"}, false, "", "", 0, 0, 1},
        {{"-v", "-n", "-d"}, false, "", "", 1, 1, 1},
        {{"-d=63"}, false, "", "", 63, 0, 0},
        {{"a"}, true, "a", "-", 0, 0, 0},
        {{"a", "b"}, true, "a", "b", 0, 0, 0},
        {{"a", "b", "c"}, false, "", "", 0, 0, 0},
        {{"-"}, true, "-", "-", 0, 0, 0},
        {{"-", "-"}, true, "-", "-", 0, 0, 0},
        {{"-", "out"}, true, "-", "out", 0, 0, 0},
        {{"-", "my", "out", "file"}, true, "-", "my out file", 0, 0, 0},
        {{"my", "in", "file", "-"}, true, "my in file", "-", 0, 0, 0},
        {{"a", "-"}, true, "a", "-", 0, 0, 0},
        {{"-", "-", "-"}, true, "-", "- -", 0, 0, 0},
        {{"a", "-", "-"}, true, "a -", "-", 0, 0, 0},
        {{"a", "-", "b"}, false, "", "", 0, 0, 0},
        {{"a", "-v"}, true, "a", "-v", 0, 0, 0},
        {{"-v", "a", "-n"}, true, "a", "-n", 0, 0, 1},
        {{"a", "-v", "-n"}, false, "", "", 0, 0, 0},
        {{"-", "a", "-v"}, true, "-", "a -v", 0, 0, 0},
        {{"-x", "a"}, true, "-x", "a", 0, 0, 0},
        {{"--", "a"}, true, "--", "a", 0, 0, 0},
        {{"-D", "a"}, true, "a", "-", 1, 0, 0},
        {{"-d=", "a"}, true, "a", "-", 1, 0, 0},
        {{"-d=abc", "a"}, true, "a", "-", 0, 0, 0},
        {{"-d=12abc", "a"}, true, "a", "-", 12, 0, 0},
        {{"-d=-3", "a"}, true, "a", "-", -3, 0, 0},
        {{"-d=+5", "a"}, true, "a", "-", 5, 0, 0},
        {{"-d= 7", "a"}, true, "a", "-", 7, 0, 0},
        {{"-d5", "a"}, true, "a", "-", 1, 0, 0},
        {{"-d", "7", "a"}, true, "7", "a", 1, 0, 0},
        {{"-d=5", "-d", "a"}, true, "a", "-", 1, 0, 0},
        {{"-d", "-d=5", "a"}, true, "a", "-", 5, 0, 0},
        {{"-nv", "a"}, true, "a", "-", 0, 1, 0},
        {{"-VERBOSE", "a"}, true, "a", "-", 0, 0, 1},
        {{"-V", "-N", "-D=32", "in file", "out file"}, true, "in file", "out file", 32, 1, 1},
        {{w(300, 'x'), "-"}, true, w(263, 'x'), "-", 0, 0, 0},
        {{"-", w(300, 'x')}, true, "-", w(263, 'x'), 0, 0, 0},
        {{w(300, 'x')}, true, w(300, 'x'), "-", 0, 0, 0},
        {{w(300, 'x'), w(300, 'y')}, true, w(300, 'x'), w(300, 'y'), 0, 0, 0},
        {{"-", w(263, 'x')}, true, "-", w(263, 'x'), 0, 0, 0},
        {cat({"-"}, forty_words()), true, "-", forty_joined(), 0, 0, 0},
        {cat(forty_words(), std::vector<std::string>{"-"}), true, forty_joined(), "-", 0, 0, 0},
        {{"-", w(262, 'x'), "b"}, true, "-", (w(262, 'x') + " "), 0, 0, 0},
        {{"-", w(263, 'x'), "b"}, true, "-", w(263, 'x'), 0, 0, 0},
        {{"-", w(261, 'x'), "bc"}, true, "-", (w(261, 'x') + " b"), 0, 0, 0},
        {{"-", "a", "", "b"}, true, "-", "a  b", 0, 0, 0},
        {{""}, false, "", "", 0, 0, 0},
        {{"", "b"}, false, "", "", 0, 0, 0},
        {{"a", ""}, true, "a", "", 0, 0, 0},
        {{"-", ""}, true, "-", "-", 0, 0, 0},
        {{"", "-"}, false, "", "", 0, 0, 0},
    };
    return k;
}

TEST(CommandLine, NamesAndSettingsTable) {
    for (const auto& c : cases()) {
        std::string shown;
        for (auto& x : c.words) shown += "[" + (x.size() > 20 ? x.substr(0, 8) + "..." : x) + "]";
        const Parsed p = parse(c.words);
        EXPECT_EQ(p.valid, c.valid) << shown;
        if (c.valid) {
            EXPECT_EQ(p.input, c.input) << shown;
            EXPECT_EQ(p.output, c.output) << shown;
        }
        EXPECT_EQ(p.debug, c.debug) << shown;
        EXPECT_EQ(p.number, c.number) << shown;
        EXPECT_EQ(p.verb, c.verb) << shown;
    }
}

TEST(CommandLine, DebugValueKeepsTheLow32Bits) {
    EXPECT_EQ(decimal_value("99999999999"), 1215752191);
    EXPECT_EQ(decimal_value("2147483647"), 2147483647);
    EXPECT_EQ(decimal_value("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(decimal_value("2147483648"), -2147483647 - 1);
    EXPECT_EQ(decimal_value("4294967296"), 0);
    EXPECT_EQ(decimal_value("-1"), -1);
    // 40 digits: 10^40 is a multiple of 2^32, so 10^40 - 1 leaves all 32 bits set.
    EXPECT_EQ(decimal_value("9999999999999999999999999999999999999999"), -1);
    EXPECT_EQ(decimal_value("1234567890123456789012345678901234567890"), -834729262);
    EXPECT_EQ(decimal_value(" \t\n+12x"), 12);
    EXPECT_EQ(decimal_value("--5"), 0);
    EXPECT_EQ(decimal_value(""), 0);
}

}  // namespace
