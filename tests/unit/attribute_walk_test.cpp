// SPDX-License-Identifier: MIT
// A whole tag read by the markup run's tag walk (AttributeReader::feed_walked): which tags the
// walk takes and which it leaves to the reader's own walk, and that a tag it takes gives the
// parts and element that the reader's walk gives the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/attribute_reader.h"

namespace {

struct Read {
    std::vector<std::string> parts;  // name, then '=' and the quote and value where there is one
    std::string element;
    bool operator==(const Read& o) const { return parts == o.parts && element == o.element; }
};

Read read_all(AttributeReader& reader) {
    Read got;
    AttributePart part;
    while (reader.next(&part) == AttributeReader::Step::part) {
        std::string p(part.name, part.name_length);
        if (part.value != nullptr) p += "=" + std::string(1, static_cast<char>(part.quote)) + std::string(part.value, part.value_length);
        got.parts.push_back(p);
    }
    got.element.assign(reader.element(), reader.element_kept());
    return got;
}

struct WalkCase {
    const char* name;
    std::string tag;
    bool taken;
};

std::string many_attributes(int n) {
    std::string tag = "<p";
    for (int i = 0; i < n; ++i) tag += " a" + std::to_string(i);
    return tag + ">";
}

// A start tag of `length` bytes: "<a v=\"...\">", its value of 'v's with a line feed in it.
std::string tag_of_length(std::size_t length) {
    std::string value(length - 8, 'v');
    value[value.size() / 2] = '\n';
    return "<a v=\"" + value + "\">";
}

const WalkCase kWalkCases[] = {
    {"element_only", "<a>", true},
    {"quoted_gt_and_line_feeds", "<a href=\"x>y\" title='p\nq'\nb = c d e= f/>", true},
    {"names_of_odd_bytes", "<_x:y =z 'q'=\"\" \xC3\xA9=1 b=>", true},
    {"thirty_two_attributes", many_attributes(32), true},
    {"longest_walked", tag_of_length(AttributeReader::walk_most), true},
    {"gt_before_the_end", "<a b=c>d>", false},
    {"quote_left_open", "<a b='c>", false},
    {"no_gt_at_the_end", "<a b=c", false},
    {"cr_in_the_tag", "<a\r\nb=c>", false},
    {"zero_byte_in_a_value", std::string("<a b=x\0y>", 9), false},
    {"thirty_three_attributes", many_attributes(33), false},
    {"one_byte_past_the_longest", tag_of_length(AttributeReader::walk_most + 1), false},
    {"end_tag", "</a b=c>", false},
    {"no_start_tag", "<!-- a=b -->", false},
    {"too_short", "<>", false},
};

class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, TakenWhereItCanGivingTheReadersParts) {
    const WalkCase& c = GetParam();
    for (const bool html : {true, false}) {
        AttributeReader bytes_reader, walk_reader;
        bytes_reader.set_markup_rules(true);
        walk_reader.set_markup_rules(true);
        ASSERT_TRUE(bytes_reader.feed(c.tag.data(), c.tag.size(), false, false));
        const Read want = read_all(bytes_reader);
        EXPECT_EQ(walk_reader.feed_walked(c.tag.data(), c.tag.size(), html), c.taken) << (html ? "HTML" : "XML");
        if (!c.taken) continue;
        EXPECT_TRUE(walk_reader.reads_recorded());
        EXPECT_EQ(read_all(walk_reader), want) << (html ? "HTML" : "XML");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Walk, ::testing::ValuesIn(kWalkCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(Walk, NotUnderTheListingRules) {
    AttributeReader reader;
    EXPECT_FALSE(reader.feed_walked("<a b=c>", 7, true));
}

// The parts point into the bytes fed; the element lies in the reader's copy, and so stays
// as written after the bytes fed change, as the reader's own copy of it does.
TEST(Walk, PartsInTheBytesFedElementInTheReader) {
    std::string tag = "<abc d='e'>";
    AttributeReader reader;
    reader.set_markup_rules(true);
    ASSERT_TRUE(reader.feed_walked(tag.data(), tag.size(), true));
    AttributePart part;
    ASSERT_EQ(reader.next(&part), AttributeReader::Step::part);
    EXPECT_EQ(part.name, tag.data() + 5);
    EXPECT_EQ(part.value, tag.data() + 8);
    EXPECT_FALSE(part.goes_on || part.goes_on_from);
    tag.assign(tag.size(), 'x');
    EXPECT_EQ(std::string(reader.element(), reader.element_kept()), "abc");
    EXPECT_FALSE(reader.element_cut());
}

}  // namespace
