// SPDX-License-Identifier: MIT
// The words of a command line and the names they choose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "join/join_command_line.h"

namespace {

// One row of the table: a command line and what reading it must give. The two names are compared
// only when `valid` is true, so refused rows leave them empty.
struct LineCase {
    std::vector<std::string> words;  // after the program's name
    bool valid;
    const char* input_name;
    const char* output_name;
};

// A name not given is expected as "-". A lone "-" counts as a name, while longer words that start
// with a dash are refused in either position, as are three words.
const LineCase line_cases[] = {
    {{}, true, "-", "-"},
    {{"a.lst"}, true, "a.lst", "-"},
    {{"a.lst", "b.html"}, true, "a.lst", "b.html"},
    {{"-"}, true, "-", "-"},
    {{"-", "b.html"}, true, "-", "b.html"},
    {{"a.lst", "-"}, true, "a.lst", "-"},
    {{"-", "-"}, true, "-", "-"},
    {{"a b.lst"}, true, "a b.lst", "-"},
    {{"a", "b", "c"}, false, "", ""},
    {{"-", "-", "-"}, false, "", ""},
    {{"-v"}, false, "", ""},
    {{"--"}, false, "", ""},
    {{"--help"}, false, "", ""},
    {{"a.lst", "-n"}, false, "", ""},
    {{"-n", "a.lst"}, false, "", ""},
};

TEST(JoinCommandLine, ChoosesNamesOrRefuses) {
    for (const auto& c : line_cases) {
        std::vector<std::string> words = c.words;
        std::vector<char*> argv{const_cast<char*>("quarvel-join")};
        // The pointers lead into `words`, which must stay unchanged while `argv` is in use.
        for (auto& w : words) argv.push_back(w.data());
        // As in main, a null ends the array but is not counted: "a.lst b.html" makes four entries
        // and a count of 3.
        argv.push_back(nullptr);
        JoinNames names;
        // A marker that shows whether a refused call wrote a name.
        names.input_name = names.output_name = "unchanged";
        const bool valid =
            read_join_command_line(static_cast<int>(argv.size() - 1), argv.data(), names);
        const std::string label = c.words.empty() ? "(no words)" : c.words[0];
        ASSERT_EQ(valid, c.valid) << label << " and " << c.words.size() - 1 << " more";
        if (valid) {
            EXPECT_STREQ(names.input_name, c.input_name) << label;
            EXPECT_STREQ(names.output_name, c.output_name) << label;
        } else {
            EXPECT_STREQ(names.input_name, "unchanged") << label;
        }
    }
}

TEST(JoinCommandLine, UsageNamesTheForm) {
    const std::string usage = join_usage_text;
    // Searching backwards from position 0 can match only there, so this checks the beginning and
    // leaves the rest of the text free.
    EXPECT_EQ(usage.rfind("quarvel-join -- turn a Quarvel listing back into the document.\n\n"
                          "Usage:\n  quarvel-join [inpfile [outpfile]]\n",
                          0),
              0u);
}

}  // namespace
