// SPDX-License-Identifier: MIT
// The markup run's tag end read from masks against the tag walk: hand-worked tags, the
// shapes that look common and are not, the edges of the 64 bytes and of the run's limit,
// and random tags under both rules; the walk itself, recording attributes or not, against
// the reader's tag states; the masks of each instruction set against the portable ones.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tokenizer/markup_run.h"
#include "tokenizer/tag_masks.h"
#include "tokenizer/tag_masks_portable.h"
#if defined(__SSE2__) && !defined(QUARVEL_NO_SIMD)
#include "tokenizer/tag_masks_sse2.h"
#endif

namespace {

using markup_run_detail::LineFeeds;

constexpr std::size_t room_behind = 128;  // readable bytes behind the run's stop_end

// What tag_end tells of a tag.
struct TagRead {
    std::size_t end = 0;  // index of its '>'; 0: left to the reader
    bool self_closed = false;
    int name_length = 0;
    bool switching = false;
    std::string name;  // kept where it switches
    std::int64_t feeds = 0;
    std::size_t last_feed = 0;
    bool operator==(const TagRead& o) const {
        return end == o.end && self_closed == o.self_closed && name_length == o.name_length &&
               switching == o.switching && name == o.name && feeds == o.feeds && last_feed == o.last_feed;
    }
};

std::ostream& operator<<(std::ostream& os, const TagRead& r) {
    return os << "{end " << r.end << ", self_closed " << r.self_closed << ", name_length " << r.name_length
              << ", switching " << r.switching << " '" << r.name << "', feeds " << r.feeds << " last " << r.last_feed
              << "}";
}

// What a recorder was handed of a tag, written out: "-" where it was not taken, else the
// element's end and each attribute as name [begin,end), then =quote[begin,end) or nothing for
// none; every offset from the tag's '<'.
std::string written(const TagAttributes& t, bool taken) {
    if (!taken) return "-";
    std::string s = "element " + std::to_string(t.element_end);
    for (int i = 0; i < t.count; ++i) {
        const TagAttribute& a = t.at[i];
        s += " [" + std::to_string(a.name) + "," + std::to_string(a.name_end) + ")";
        if (a.has_value) {
            s += "=";
            if (a.quote != 0) s += static_cast<char>(a.quote);
            s += "[" + std::to_string(a.value) + "," + std::to_string(a.value_end) + ")";
        } else if (a.value != 0 || a.value_end != 0 || a.quote != 0) {
            s += "!";  // a value where the attribute has none
        }
    }
    return s;
}

// tag_end over `tag` (its '<' at 0), with bytes behind it to read and `uncut_most` as the
// run's most; by masks or by the walk alone, recording the attributes or not (then into
// `record`, written).
template <bool html, bool masks, bool recording = false>
TagRead read_tag(const std::string& tag, std::size_t uncut_most = 1 << 20, std::string* record = nullptr) {
    std::vector<unsigned char> bytes(tag.begin(), tag.end());
    bytes.resize(tag.size() + room_behind, 'z');
    MarkupRun run{};
    run.data = bytes.data();
    run.end = bytes.size();
    run.stop_end = bytes.size() - 64;
    run.uncut_most = uncut_most;
    run.pos = 0;
    MarkupState m;
    const bool end_tag = tag.size() > 1 && tag[1] == '/';
    begin_markup(m, end_tag ? Markup::end_tag : Markup::start_tag, end_tag ? 2 : 1);
    // What the walk leaves alone must stay as it was.
    m.self_closed = true;
    m.name_length = 7;
    LineFeeds feeds;
    bool switching = false;
    TagRead r;
    if constexpr (recording) {
        TagAttributes attributes;
        AttributeRecorder rec{&attributes, 0};
        r.end = markup_run_detail::tag_end<html, AttributeRecorder, masks>(run, m, feeds, switching, rec);
        if (record != nullptr) *record = written(attributes, rec.taken);
    } else {
        NoAttributeRecorder rec;
        r.end = markup_run_detail::tag_end<html, NoAttributeRecorder, masks>(run, m, feeds, switching, rec);
    }
    r.self_closed = m.self_closed;
    r.name_length = m.name_length;
    r.switching = switching;
    if (switching) r.name.assign(m.name, m.name_length);
    r.feeds = feeds.count;
    r.last_feed = feeds.last;
    return r;
}

// The reader's states over the same bytes: the index of the '>' that closes the tag, and
// whether it closed itself; 0 where a CR or a zero byte comes first (the reader's own).
TagRead by_tag_states(const std::string& tag) {
    MarkupState m;
    const bool end_tag = tag.size() > 1 && tag[1] == '/';
    begin_markup(m, end_tag ? Markup::end_tag : Markup::start_tag, end_tag ? 2 : 1);
    TagRead r;
    for (std::size_t i = m.opening; i < tag.size(); ++i) {
        const auto c = static_cast<unsigned char>(tag[i]);
        if (c == '\r' || c == 0) return TagRead{};
        if (tag_byte(m, c)) {
            r.end = i;
            r.self_closed = m.self_closed;
            return r;
        }
    }
    return TagRead{};
}

struct Worked {
    const char* name;
    std::string tag;
    std::size_t end;  // 0: left to the reader
    bool self_closed;
    int name_length;
};

// Worked out by hand from the tag states.
const Worked kWorked[] = {
    {"quoted_value", "<a href=\"x\">", 11, false, 1},
    {"two_values_and_a_slash", "<img src=\"a.png\" alt=\"b\"/>", 25, true, 3},
    {"end_tag_with_a_value", "</a b=\"c\">", 9, false, 1},
    {"gt_inside_a_value", "<a title=\"x>y\">", 14, false, 1},
    {"eq_with_no_name_starts_one", "<a =\"x>\"", 6, false, 1},
    {"eq_behind_a_value_starts_a_name", "<a b=\"x\"=\"y>\"z>", 11, false, 1},
    {"eq_behind_a_slash_starts_a_name", "<a /=\"=\"x>y\">", 12, false, 1},
    {"eq_inside_an_unquoted_value", "<a b=c=\"d>\"", 9, false, 1},
    {"blanks_around_eq", "<a b = \"x>\">", 11, false, 1},
    {"quotes_and_eq_in_the_name", "<a\"b=\"c>\"", 7, false, 6},
    {"eq_last_in_a_value", "<a b=\"x=\">", 9, false, 1},
    {"eq_and_quote_in_a_value", "<a b=\"x=\"y\" c=\"d\">", 17, false, 1},
    {"tab_behind_the_name", "<a\tb=\"c\">", 8, false, 1},
    {"tab_between_values", "<a b=\"c\"\td=\"e\">", 14, false, 1},
    {"tab_in_a_value", "<a b=\"c\td\">", 10, false, 1},
    {"tab_before_eq", "<a b\t=\"c\">", 9, false, 1},
    {"two_values_behind_one_eq", "<a b=\"x\"\"y\">", 11, false, 1},
    {"single_quoted_value", "<a b='x>'>", 9, false, 1},
    {"slash_then_gt", "<br/>", 4, true, 2},
    {"blank_slash_then_gt", "<br />", 5, true, 2},
    {"slash_in_an_unquoted_value", "<a b=/>", 6, false, 1},
    {"slash_behind_a_value", "<a b=\"c\"/>", 9, true, 1},
    {"slash_not_last", "<a b=\"c\"/ >", 10, false, 1},
    {"cr_in_a_value", "<a b=\"x\ry\">", 0, false, 0},
    {"zero_byte_in_a_value", std::string("<a b=\"x\0y\">", 11), 0, false, 0},
    {"cr_behind_the_name", "<a \r b=\"c\">", 0, false, 0},
};

class WorkedTags : public ::testing::TestWithParam<Worked> {};

TEST_P(WorkedTags, ByMasksAndByTheWalk) {
    const Worked& w = GetParam();
    TagRead want;
    want.end = w.end;
    want.self_closed = w.end != 0 ? w.self_closed : true;  // a tag left to the reader keeps `m`
    want.name_length = w.end != 0 ? w.name_length : 7;
    EXPECT_EQ((read_tag<true, true>(w.tag)), want);
    EXPECT_EQ((read_tag<true, false>(w.tag)), want);
    EXPECT_EQ((read_tag<false, true>(w.tag)), want);
}

INSTANTIATE_TEST_SUITE_P(Table, WorkedTags, ::testing::ValuesIn(kWorked),
                         [](const auto& c) { return std::string(c.param.name); });

// The record the recording walk makes of each tag, worked out by hand, under both rules: tags
// of the common shape and of others.
struct WorkedRecord {
    const char* name;
    std::string tag;
    const char* record;
};

// Names of one byte, each behind a blank, `count` of them: "<p a a a ...>".
std::string single_byte_names(int count) {
    std::string tag = "<p";
    for (int i = 0; i < count; ++i) tag += " a";
    return tag + ">";
}

// Its record: element 2, names at 3, 5, 7, ...
std::string single_byte_names_record(int count) {
    std::string s = "element 2";
    for (int i = 0; i < count; ++i) s += " [" + std::to_string(3 + 2 * i) + "," + std::to_string(4 + 2 * i) + ")";
    return s;
}

// "<p a0=\"0\" a1=\"1\" ...>" with `count` attributes, more than 64 bytes.
std::string many_values(int count) {
    std::string tag = "<p";
    for (int i = 0; i < count; ++i) tag += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return tag + ">";
}

std::string many_values_record(int count) {
    std::string s = "element 2";
    std::size_t at = 2;
    for (int i = 0; i < count; ++i) {
        const std::size_t digits = std::to_string(i).size();
        const std::size_t name = at + 1, name_end = name + 1 + digits, value = name_end + 2;
        s += " [" + std::to_string(name) + "," + std::to_string(name_end) + ")=\"[" + std::to_string(value) + "," +
             std::to_string(value + digits) + ")";
        at = value + digits + 1;
    }
    return s;
}

const WorkedRecord kWorkedRecords[] = {
    {"one_value", "<a href=\"x\">", "element 2 [3,7)=\"[9,10)"},
    {"empty_value", "<a b=\"\">", "element 2 [3,4)=\"[6,6)"},
    {"valueless_attributes", "<a b c\td>", "element 2 [3,4) [5,6) [7,8)"},
    {"valueless_between_values", "<input x=\"1\" checked y=\"\">",
     "element 6 [7,8)=\"[10,11) [13,20) [21,22)=\"[24,24)"},
    {"name_behind_a_closing_quote", "<a b=\"1\"c=\"2\">", "element 2 [3,4)=\"[6,7) [8,9)=\"[11,12)"},
    {"slashes_between_and_last", "<a b/c=\"x\"/d/>", "element 2 [3,4) [5,6)=\"[8,9) [11,12)"},
    {"slash_behind_the_element", "<br/c>", "element 3 [4,5)"},
    {"no_attributes_behind_a_blank", "<br />", "element 3"},
    {"eq_and_blanks_and_slash_in_a_value", "<a b=\"x=y / z\" c=\"=\">",
     "element 2 [3,4)=\"[6,13) [15,16)=\"[18,19)"},
    {"non_ascii_names", "<a \xc3\xa9=\"1\" \xe2\x82\xac>", "element 2 [3,5)=\"[7,8) [10,13)"},
    {"gt_in_a_value", "<img alt=\"a > b\" x >", "element 4 [5,8)=\"[10,15) [17,18)"},
    {"thirty_one_names_in_64_bytes", single_byte_names(31), ""},
    {"thirty_two_attributes", many_values(32), ""},
    {"thirty_three_attributes_not_taken", many_values(33), "-"},
    {"end_tag_not_taken", "</a b=\"c\">", "-"},
    {"name_of_no_letter_not_taken", "<1 b=\"c\">", "-"},
    {"unquoted_value", "<a b=c d>", "element 2 [3,4)=[5,6) [7,8)"},
    {"single_quoted_value", "<a b='c'>", "element 2 [3,4)='[6,7)"},
    {"blank_before_eq", "<a b =\"c\">", "element 2 [3,4)=\"[7,8)"},
    {"quote_in_a_name", "<a b\"c>", "element 2 [3,6)"},
    {"line_feed_in_a_value", "<a b=\"x\ny\">", "element 2 [3,4)=\"[6,9)"},
    // A quoted value behind a name's '=', then a blank and a name, read on from the name; and
    // each byte there that goes back to the walk's states.
    {"values_behind_blanks", "<a b=\"1\" c='2' d=\"3\">", "element 2 [3,4)=\"[6,7) [9,10)='[12,13) [15,16)=\"[18,19)"},
    {"eq_behind_a_value_begins_a_name", "<a b=\"1\" =\"2\">", "element 2 [3,4)=\"[6,7) [9,13)"},
    {"quote_behind_a_value_begins_a_name", "<a b=\"1\" \"c\">", "element 2 [3,4)=\"[6,7) [9,12)"},
    {"two_blanks_between_values", "<a b=\"1\"  c=\"2\">", "element 2 [3,4)=\"[6,7) [10,11)=\"[13,14)"},
    {"line_feed_between_values", "<a b=\"1\"\nc=\"2\">", "element 2 [3,4)=\"[6,7) [9,10)=\"[12,13)"},
    {"valueless_behind_a_value", "<a b=\"1\" c d=\"2\">", "element 2 [3,4)=\"[6,7) [9,10) [11,12)=\"[14,15)"},
    {"unquoted_behind_a_value", "<a b=\"1\" c=d>", "element 2 [3,4)=\"[6,7) [9,10)=[11,12)"},
    {"self_closing_behind_values", "<a b=\"1\" c=\"2\"/>", "element 2 [3,4)=\"[6,7) [9,10)=\"[12,13)"},
};

class WorkedRecords : public ::testing::TestWithParam<WorkedRecord> {};

TEST_P(WorkedRecords, ByTheWalk) {
    const WorkedRecord& w = GetParam();
    std::string record = w.record;
    if (w.name == std::string("thirty_one_names_in_64_bytes")) record = single_byte_names_record(31);
    if (w.name == std::string("thirty_two_attributes")) record = many_values_record(32);
    std::string html, xml;
    read_tag<true, false, true>(w.tag, 1 << 20, &html);
    read_tag<false, false, true>(w.tag, 1 << 20, &xml);
    EXPECT_EQ(html, record);
    EXPECT_EQ(xml, record);
}

INSTANTIATE_TEST_SUITE_P(Table, WorkedRecords, ::testing::ValuesIn(kWorkedRecords),
                         [](const auto& c) { return std::string(c.param.name); });

// A tag of values behind blanks whose end the run's limit cuts at each of its bytes: the
// recording walk leaves it to the reader, recording nothing, exactly where the walk that records
// nothing does, and records it whole where that one takes it.
TEST(TagMasks, RecordedValuesCutByTheLimit) {
    const std::string tag = "<a b=\"1\" c='2' d=\"3\">";
    const std::string whole = "element 2 [3,4)=\"[6,7) [9,10)='[12,13) [15,16)=\"[18,19)";
    for (std::size_t most = 0; most <= tag.size() + 1; ++most) {
        std::string record;
        const TagRead recorded = read_tag<true, false, true>(tag, most, &record);
        EXPECT_EQ(recorded, (read_tag<true, false>(tag, most))) << "most " << most;
        EXPECT_EQ(record, recorded.end != 0 ? whole : "-") << "most " << most;
        EXPECT_EQ(recorded.end != 0, most >= tag.size()) << "most " << most;
    }
}

// A line feed in a value counts; the name a content model switches on is kept, lowercased.
TEST(TagMasks, LineFeedsAndSwitchingNames) {
    TagRead feed;
    feed.end = 10;
    feed.name_length = 1;
    feed.feeds = 1;
    feed.last_feed = 7;
    EXPECT_EQ((read_tag<true, true>("<a b=\"x\ny\">")), feed);
    TagRead script;
    script.end = 24;
    script.name_length = 6;
    script.switching = true;
    script.name = "script";
    EXPECT_EQ((read_tag<true, true>("<SCRIPT src=\"a.js\" defer>")), script);
    TagRead svg;
    svg.end = 16;
    svg.self_closed = true;
    svg.name_length = 3;
    svg.switching = true;
    svg.name = "svg";
    EXPECT_EQ((read_tag<true, true>("<svg width=\"10\"/>")), svg);
    svg.switching = false;  // the XML rules switch on no name
    svg.name.clear();
    EXPECT_EQ((read_tag<false, true>("<svg width=\"10\"/>")), svg);
}

// Attributes whose '>' is the last or the first of each 16 bytes the masks see (they are
// classified 32, 48 and 64 at a time), and the first past them, up to the third 64 bytes of a
// long tag; a '>' just short of the run's limit, and on it; a name that reaches the limit.
TEST(TagMasks, EdgesOfTheMasksAndOfTheLimit) {
    for (std::size_t value = 0; value < 200; ++value) {
        const std::string tag = "<a b=\"" + std::string(value, 'v') + "\">";
        const std::size_t end = tag.size() - 1;
        for (std::size_t most : {end + 1, end, end - 1, std::size_t{1} << 20}) {
            const TagRead walked = read_tag<true, false>(tag, most);
            EXPECT_EQ(walked.end, most > end ? end : 0) << tag << " most " << most;
            EXPECT_EQ((read_tag<true, true>(tag, most)), walked) << tag << " most " << most;
        }
    }
    // Names read four bytes at a time, up to the limit and just past it.
    for (std::size_t name = 1; name < 12; ++name) {
        for (const char* behind : {">", " b=\"c\">"}) {
            const std::string tag = "<" + std::string(name, 'n') + behind;
            const std::size_t end = tag.size() - 1;
            for (std::size_t most : {end + 1, end, end - 1, name, name + 1, name + 2}) {
                const TagRead walked = read_tag<true, false>(tag, most);
                EXPECT_EQ(walked.end, most > end ? end : 0) << tag << " most " << most;
                EXPECT_EQ((read_tag<true, true>(tag, most)), walked) << tag << " most " << most;
            }
        }
    }
}

// Tags longer than the 64 bytes behind the name, read on 64 bytes at a time: a value that
// opens in one 64 and closes in the next, a '=' that ends one before the '"' that begins the
// next, a '/' that ends one before a '=' (which then begins a name), a '>' inside a value past
// the first 64, a line feed or a '\'' past them. Worked out by hand from the tag states; the
// name "a" ends at byte 2, where the 64 bytes begin.
TEST(TagMasks, LongTagsAcrossThe64Bytes) {
    const std::string x62(62, 'x');
    const std::string v70(70, 'v');
    struct Long {
        const char* name;
        std::string tag;
        std::size_t end;
        bool self_closed;
        bool long_shape;  // of the common shape to its end: read on from masks, not walked
    };
    const Long cases[] = {
        // '"' at 5, the value 6..75 over the end of the first 64, its '"' at 76.
        {"value_across", "<a b=\"" + v70 + "\">", 77, false, true},
        {"value_across_then_another", "<a b=\"" + v70 + "\" c=\"d\"/>", 84, true, true},
        // ' ' at 2, x at 3..64, '=' at 65 (the last of the first 64), '"' at 66.
        {"eq_last_of_the_64", "<a " + x62 + "=\"v\">", 69, false, true},
        // '/' at 65 ends the first 64; the '=' behind it begins a name that goes on over
        // "\"x", up to the blank at 69; y's value opens at 72 and holds the '>' at 74.
        {"slash_last_of_the_64", "<a " + x62 + "/=\"x y=\"z>\">", 76, false, false},
        // The second value opens at 34 and closes at 66, the first byte behind the first 64.
        {"quote_first_of_the_next_64", "<a b=\"" + std::string(24, 'v') + "\" c=\"" + std::string(31, 'v') + "\">", 67,
         false, true},
        {"gt_inside_a_value_past_64", "<a b=\"" + v70 + ">v\">", 79, false, false},
        {"line_feed_past_64", "<a b=\"" + v70 + "\"\nc=\"d\">", 83, false, false},
        {"single_quote_past_64", "<a b=\"" + v70 + "\" c='d'>", 83, false, false},
        // The '/' goes on with the unquoted value.
        {"unquoted_past_64", "<a b=\"" + v70 + "\" c=d/>", 82, false, false},
    };
    for (const Long& c : cases) {
        ASSERT_EQ(c.tag[c.end], '>') << c.name;
        for (bool masks : {true, false}) {
            const TagRead r = masks ? read_tag<true, true>(c.tag) : read_tag<true, false>(c.tag);
            EXPECT_EQ(r.end, c.end) << c.name << " masks " << masks;
            EXPECT_EQ(r.self_closed, c.self_closed) << c.name << " masks " << masks;
            EXPECT_EQ(r.name_length, 1) << c.name << " masks " << masks;
        }
        EXPECT_EQ((read_tag<false, true>(c.tag)), (read_tag<true, false>(c.tag))) << c.name;
        // The run's limit on the '>' leaves the tag to the reader; one past it takes it.
        EXPECT_EQ((read_tag<true, true>(c.tag, c.end)).end, 0u) << c.name;
        EXPECT_EQ((read_tag<true, true>(c.tag, c.end + 1)).end, c.end) << c.name;
        // The tags of the common shape are read on from masks, the others refused to the walk
        // (which reads every tag the same, so the results above cannot tell).
        const std::string padded = c.tag + std::string(room_behind, 'z');
        const auto* attributes = reinterpret_cast<const unsigned char*>(padded.data()) + 2;
        const TagMasks first = classify_tag_to_stop(attributes);
        std::size_t end = 0;
        const bool read_on = first.stop == 0 && long_common_attributes_end(first, attributes, c.tag.size() - 2, end);
        EXPECT_EQ(read_on, c.long_shape) << c.name;
        if (read_on) {
            EXPECT_EQ(end + 2, c.end) << c.name;
        }
    }
}

// Random tags made of the bytes the states tell apart, and of attribute-like pieces.
std::string random_tag(std::mt19937& random) {
    static const std::string pieces[] = {"a", "b", "Zq", " ", "  ", "\t", "\n", "\f", "\r", "=", "\"", "'", "/",
                                         ">", "<", "\x80", "x=\"y\"", " c=\"d e\"", " f='g'", " h=i", "=\"",
                                         "\"=", " />", "/>", "\"x>y\"", std::string(1, '\0')};
    const std::size_t count = sizeof pieces / sizeof pieces[0];
    std::string tag = random() % 4 == 0 ? "</" : "<";
    tag += static_cast<char>('a' + random() % 26);
    const int length = static_cast<int>(random() % 30);
    for (int i = 0; i < length; ++i) tag += pieces[random() % count];
    if (random() % 4 != 0) tag += '>';
    return tag;
}

TEST(TagMasks, RandomTagsAsTheWalkReadsThem) {
    std::mt19937 random(28);
    int by_masks = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::string tag = random_tag(random);
        const std::size_t most = random() % 8 == 0 ? random() % (tag.size() + 2) : std::size_t{1} << 20;
        const TagRead walked = read_tag<true, false>(tag, most);
        ASSERT_EQ((read_tag<true, true>(tag, most)), walked) << testing::PrintToString(tag) << " most " << most;
        ASSERT_EQ((read_tag<false, true>(tag, most)), (read_tag<false, false>(tag, most)))
            << testing::PrintToString(tag) << " most " << most;
        // The walk that records attributes, for quarvel-attrs, ends tags where the others do.
        ASSERT_EQ((read_tag<true, false, true>(tag, most)), walked) << testing::PrintToString(tag) << " most " << most;
        // Where the walk takes the tag, it ends where the reader's states end it.
        if (walked.end != 0) {
            const TagRead states = by_tag_states(tag);
            ASSERT_EQ(walked.end, states.end) << testing::PrintToString(tag);
            ASSERT_EQ(walked.self_closed, states.self_closed) << testing::PrintToString(tag);
        }
        unsigned end;
        std::vector<unsigned char> bytes(tag.begin(), tag.end());
        bytes.resize(tag.size() + 64, 'z');
        const std::size_t behind_name = tag.find_first_of(std::string(" \t\n\f\r/>\0", 8), tag[1] == '/' ? 2 : 1);
        if (behind_name != std::string::npos && std::strchr(" \t/", tag[behind_name]) != nullptr &&
            common_attributes_shape(portable_tag_masks::classify(bytes.data() + behind_name), bytes.data() + behind_name,
                                    end)) {
            ++by_masks;
        }
    }
    // The shapes the masks read come up often enough to be tested.
    EXPECT_GT(by_masks, 2000);
}

// Random long tags, mostly of the common shape, as the walk reads them.
TEST(TagMasks, RandomLongTagsAsTheWalkReadsThem) {
    std::mt19937 random(2864);
    static const std::string pieces[] = {" x=\"y\"", " c=\"d e\"", " h=\"" + std::string(40, 'v') + "\"", "  ",
                                         "\t", " f=\"g>h\"", " =\"", "\"=", "/", "=", "\"", "\n", "'", " k"};
    const std::size_t count = sizeof pieces / sizeof pieces[0];
    for (int i = 0; i < 50000; ++i) {
        std::string tag = "<a";
        const int length = 3 + static_cast<int>(random() % 20);
        for (int j = 0; j < length; ++j) {
            // Mostly whole attributes, so that many tags keep the common shape to their end.
            tag += pieces[random() % 8 != 0 ? random() % 3 : random() % count];
        }
        tag += random() % 2 ? ">" : "/>";
        const std::size_t most = random() % 8 == 0 ? random() % (tag.size() + 2) : std::size_t{1} << 20;
        const TagRead walked = read_tag<true, false>(tag, most);
        ASSERT_EQ((read_tag<true, true>(tag, most)), walked) << testing::PrintToString(tag) << " most " << most;
        ASSERT_EQ((read_tag<false, true>(tag, most)), (read_tag<false, false>(tag, most)))
            << testing::PrintToString(tag) << " most " << most;
    }
}

#if defined(__SSE2__) && !defined(QUARVEL_NO_SIMD)
TEST(TagMasks, Sse2AsPortable) {
    std::mt19937 random(64);
    const unsigned char alphabet[] = {' ', '\t', '\n', '\f', '\r', 0, 1, 0x1f, '!', '"', '\'', '/', '=', '>', 'a', 0x80, 0xff};
    unsigned char bytes[64];
    for (int i = 0; i < 20000; ++i) {
        for (unsigned char& b : bytes) {
            b = random() % 4 == 0 ? static_cast<unsigned char>(random()) : alphabet[random() % sizeof alphabet];
        }
        const TagMasks want = portable_tag_masks::classify(bytes);
        const TagMasks got = sse2_tag_masks::classify(bytes);
        ASSERT_EQ(got.quote, want.quote);
        ASSERT_EQ(got.equals, want.equals);
        ASSERT_EQ(got.not_in_name, want.not_in_name);
        ASSERT_EQ(got.stop, want.stop);
    }
}
#endif

}  // namespace
