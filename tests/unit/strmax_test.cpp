// SPDX-License-Identifier: MIT
// The bounded string helpers of the command line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli/strmax.h"

namespace {

struct CopyCase {
    const char* before;  // destination's text before (null: a null destination)
    const char* src;
    int max;
    bool cat;            // strmaxcat, else strmaxcpy
    const char* after;
};

// The limit counts characters without the terminator: "abcdefg" copied with max 5 leaves "abcde".
// For an append it bounds the whole result, not the added part, so "abcd" plus "xyz" keeps one new
// letter, and text already longer than max is itself cut, as "ab" with max 1 becomes "a". A null
// source acts like an empty one.
const CopyCase kCases[] = {
    {"zz", "abc", 5, false, "abc"},
    {"zz", "abcde", 5, false, "abcde"},
    {"zz", "abcdefg", 5, false, "abcde"},
    {"zz", "", 5, false, ""},
    {"zz", nullptr, 5, false, ""},
    {"zz", "abc", 0, false, ""},
    {"zz", "abc", -1, false, ""},
    {"ab", "cd", 5, true, "abcd"},
    {"ab", "cdef", 5, true, "abcde"},
    {"abcde", "x", 5, true, "abcde"},
    {"abcdefg", "x", 5, true, "abcde"},
    {"abcd", "xyz", 5, true, "abcdx"},
    {"ab", "", 5, true, "ab"},
    {"ab", nullptr, 5, true, "ab"},
    {"ab", "cd", 0, true, ""},
    {"ab", "cd", 1, true, "a"},
    {"ab", "cd", -3, true, ""},  // a negative limit counts as 0, nothing written in front
};

TEST(StrMax, CopyAndAppendTable) {
    for (const auto& c : kCases) {
        char area[32];
        std::memset(area, '#', sizeof area);
        char* dst = area + 8;  // room in front, to see that nothing is written there
        std::strcpy(dst, c.before);
        if (c.cat) strmaxcat(dst, c.src, c.max);
        else strmaxcpy(dst, c.src, c.max);
        EXPECT_STREQ(dst, c.after) << c.before << (c.cat ? " += " : " = ") << (c.src ? c.src : "null")
                                   << " max " << c.max;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(area[i], '#') << "written in front of the array";
    }
    // The table's strcpy needs a real destination, so null is tried here; the calls only have to
    // return.
    strmaxcpy(nullptr, "abc", 5);
    strmaxcat(nullptr, "x", 5);
}

TEST(StrMax, CopyNeverWritesPastMax) {
    char area[8];
    std::memset(area, '#', sizeof area);
    strmaxcpy(area, "abcdefghij", 5);
    EXPECT_STREQ(area, "abcde");
    // Five letters and the terminator fill area[0] to area[5], so area[6] is the first byte that
    // must keep its filler.
    EXPECT_EQ(area[6], '#');
}

// Zero means the first string begins with the second, ignoring ASCII case; otherwise the sign
// gives the order, as with strcmp.
TEST(PrefixIcmp, OnlyTheLettersAToZFold) {
    EXPECT_EQ(prefix_icmp("-D", "-d"), 0);
    EXPECT_EQ(prefix_icmp("-dX", "-d"), 0);
    EXPECT_EQ(prefix_icmp("-V", "-v"), 0);
    EXPECT_EQ(prefix_icmp("-verbose", "-v"), 0);
    EXPECT_NE(prefix_icmp("-", "-d"), 0);
    EXPECT_LT(prefix_icmp("", "-d"), 0);
    // '[' and '{' differ by 0x20, just as 'A' and 'a' do, so folding by that bit alone would
    // wrongly match them.
    EXPECT_NE(prefix_icmp("-[", "-{"), 0);
    EXPECT_NE(prefix_icmp(nullptr, "-d"), 0);
    EXPECT_EQ(prefix_icmp("anything", ""), 0);
    EXPECT_GT(prefix_icmp("-x", "-d"), 0);
    EXPECT_NE(prefix_icmp("-\xC4", "-\xE4"), 0) << "no folding beyond ASCII";
}

}  // namespace
