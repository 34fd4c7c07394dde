// SPDX-License-Identifier: MIT
// The listing driver: record layouts, repairs and reports, fed by a scripted reader so that
// tokens the real reader never returns can be listed too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/settings.h"
#include "program/list_file.h"
#include "program/xml_fgets.h"
#include "support/reader_tokens.h"
#include "support/token_capture.h"
#include "program/token_state.h"
#include "tokenizer/xml_file.h"

namespace {

// What the scripted reader hands out, one entry per call.
struct Scripted {
    std::string bytes;
    // Letters may be combined or left out: "mTC" is a comment both truncated and continued, while
    // "" is plain text.
    const char* flags;  // 'g' tag, 'm' comment, 'T' truncated, 'C' continued
    std::int64_t line;
    // -1 serves as the marker for "use the length of bytes", so a script cannot return -1 itself;
    // a bad negative count needs another value, such as -5.
    int count = -1;     // the count to return, when it is not the length of bytes
};
std::vector<Scripted> script;
// Index of the next entry to hand out. After a listing it also tells how many tokens were taken,
// which the full-device test relies on.
std::size_t next_token = 0;

// Besides the buffer and the count, a token's kind, line and end state travel through the xml_*
// globals, so every scripted token sets all of them afresh.
int scripted_reader(char* buffer, int capacity, XML_FILE*) {
    if (next_token == script.size()) {
        // The end of the script is a zero count with xml_at_eof set. An empty scripted token also
        // returns 0 but clears xml_at_eof, and is listed as a record of its own.
        buffer[0] = 0;
        xml_at_eof = 1;
        return 0;
    }
    const Scripted& s = script[next_token++];
    std::memcpy(buffer, s.bytes.data(), std::min<std::size_t>(s.bytes.size(), static_cast<std::size_t>(capacity)));
    // Bytes that fill the whole capacity get no terminator, since it would land one past the
    // buffer. The 4096-byte token in the bad-count test arrives that way.
    if (s.bytes.size() < static_cast<std::size_t>(capacity)) buffer[s.bytes.size()] = 0;
    const std::string f = s.flags;
    xml_is_tag = f.find('g') != std::string::npos;
    xml_in_comment = f.find('m') != std::string::npos;
    xml_truncated = f.find('T') != std::string::npos;
    xml_continued = f.find('C') != std::string::npos;
    xml_at_eof = 0;
    xml_line = s.line;
    return s.count >= 0 || s.count < -1 ? s.count : static_cast<int>(s.bytes.size());
}

struct Listed {
    std::string out, err;
    ListingEnd end;
};

// Runs one listing over the tokens and gathers its output, its stderr text and how it ended. The
// settings are globals, so they are put back to 0 afterwards and do not leak into the next test.
Listed list(std::vector<Scripted> tokens, bool verbose_layout, bool numbered, int debug = 0) {
    script = std::move(tokens);
    next_token = 0;
    verbose = verbose_layout;
    number_lines = numbered;
    debug_level = debug;
    std::FILE* out = temporary_stream();
    testing::internal::CaptureStderr();
    const ListingEnd end = list_with_reader(nullptr, out, "in.html", scripted_reader);
    Listed got{slurp(out), testing::internal::GetCapturedStderr(), end};
    std::fclose(out);
    verbose = number_lines = 0;
    debug_level = 0;
    return got;
}

// The worked examples of the record layouts, each with the terse and the verbose record.
struct LayoutCase {
    Scripted token;
    const char* terse;
    const char* verbose;
};
// The four terse digits are kind (1 tag, 2 text, 3 comment), truncated, continued and final line
// feed. So "middle\n" with "mTC" gives 3111. An empty token gives 0000 whatever its flags, and
// only the verbose record still names them.
const LayoutCase kLayouts[] = {
    {{"<p>", "g", 3}, "1000:<p>\n", "/Tag: '<p>'\n"},
    {{"Hello world\n", "", 3}, "2001:Hello world\n", "/Txt+LF: 'Hello world'\n"},
    {{"\n", "", 3}, "2001:\n", "/Txt+LF: ''\n"},
    {{"<!-- note -->", "m", 3}, "3000:<!-- note -->\n", "/Cmt: '<!-- note -->'\n"},
    {{"<img src=", "gT", 3}, "1100:<img src=\n", "/Tag/Trunc: '<img src='\n"},
    {{"x.png>", "gC", 3}, "1010:x.png>\n", "/Tag/Cont: 'x.png>'\n"},
    {{"<!-- first\n", "mT", 3}, "3101:<!-- first\n", "/Cmt/Trunc+LF: '<!-- first'\n"},
    {{"middle\n", "mTC", 3}, "3111:middle\n", "/Cmt/Trunc/Cont+LF: 'middle'\n"},
    {{"", "C", 3}, "0000:\n", "/Txt/Cont/NULL\n"},
    {{"", "gTC", 3}, "0000:\n", "/Tag/Trunc/Cont/NULL\n"},
    {{"<x>", "gm", 3}, "1000:<x>\n", "/Tag: '<x>'\n"},  // both flags: a tag
    {{"it's: 'q'", "", 3}, "2000:it's: 'q'\n", "/Txt: 'it's: 'q''\n"},
};

TEST(Records, TerseVerboseAndNumbered) {
    for (const auto& c : kLayouts) {
        EXPECT_EQ(list({c.token}, false, false).out, c.terse);
        EXPECT_EQ(list({c.token}, true, false).out, c.verbose);
        // A terse record needs a slash after the line number, while a verbose one already begins
        // with its own.
        EXPECT_EQ(list({c.token}, false, true).out, std::string("3/") + c.terse);
        EXPECT_EQ(list({c.token}, true, true).out, std::string("3") + c.verbose);
    }
}

TEST(Records, LineNumbersPast32Bits) {
    // 4294967306 is 2^32 + 10, so a line number squeezed into 32 bits would print as 10.
    EXPECT_EQ(list({{"a\n", "", 4294967306}}, false, true).out, "4294967306/2001:a\n");
}

TEST(Repairs, ZeroBytesBecomeBlanksAndOnlyTheFirstIsReported) {
    // The explicit lengths keep the zero bytes; built from the bare literal, the string would stop
    // at the first one.
    const std::vector<Scripted> tokens = {{std::string("a\0b\0", 4), "", 2}, {"<p>", "g", 2},
                                          {std::string("\0\0\n", 3), "", 5}};
    const Listed terse = list(tokens, false, false);
    EXPECT_EQ(terse.out, "2000:a b \n1000:<p>\n2001:  \n");
    // Four zero bytes in two tokens give one message, with the line of the first. The verbose run
    // below expects it again, so the limit holds per listing.
    EXPECT_EQ(terse.err, "ERROR: zero-byte on or near line 2 of in.html\n");
    const Listed verb = list(tokens, true, true);
    EXPECT_EQ(verb.out, "2/Txt: 'a b '\n2/Tag: '<p>'\n5/Txt+LF: '  '\n");
    EXPECT_EQ(verb.err, terse.err);
}

TEST(Repairs, LineEndsInsideATerseTokenBecomeBlanks) {
    // Only a line feed that is the very last byte counts as the record's own end. In "a\r\n\n" the
    // first two line-end bytes become blanks and the third sets the last digit to 1; the CR ending
    // "b\r" is embedded too.
    const std::vector<Scripted> tokens = {{"<a\nhref=x>", "g", 7}, {"a\r\n\n", "", 9}, {"b\r", "", 9}};
    const Listed quiet = list(tokens, false, false);
    EXPECT_EQ(quiet.out, "1000:<a href=x>\n2001:a  \n2000:b \n");
    EXPECT_EQ(quiet.err, "ERR:\a embedded char=10 on line 7 of in.html\n");
    // Debug level 1 changes the reports only: all four embedded bytes are named instead of one,
    // and the records stay the same.
    const Listed debugging = list(tokens, false, false, 1);
    EXPECT_EQ(debugging.out, quiet.out);
    EXPECT_EQ(debugging.err,
              "ERR:\a embedded char=10 on line 7 of in.html\n"
              "ERR:\a embedded char=13 on line 9 of in.html\n"
              "ERR:\a embedded char=10 on line 9 of in.html\n"
              "ERR:\a embedded char=13 on line 9 of in.html\n");
    // The verbose layout writes them through and reports nothing.
    const Listed verb = list(tokens, true, false);
    EXPECT_EQ(verb.out, "/Tag: '<a\nhref=x>'\n/Txt+LF: 'a\r\n'\n/Txt: 'b\r'\n");
    EXPECT_EQ(verb.err, "");
}

TEST(BadCounts, EndTheListingWithoutReadingPastTheBuffer) {
    const std::string full(4096, 'x');
    // The buffer holds 4096 bytes without a zero among them, so the strlen in the message has to
    // stop at the capacity.
    Listed got = list({{"<p>", "g", 1}, {full, "", 4, 4097}, {"<q>", "g", 4}}, false, false);
    EXPECT_EQ(got.end, ListingEnd::bad_count);
    EXPECT_EQ(got.out, "1000:<p>\n") << "nothing after the bad count";
    EXPECT_EQ(got.err, "ERR:\a XML_fgets(,4096,)=4097 (strlen=4096) on line 4 of in.html\n");
    // A count equal to the capacity is already bad, as it leaves no room for the terminator; 4095
    // is the most a read can return.
    got = list({{"ab", "", 1, 4096}}, false, false);
    EXPECT_EQ(got.err, "ERROR: XML_fgets(,4096,)=4096 (strlen=2) on line 1 of in.html\n");
    got = list({{"ab", "", 1, -5}}, true, false);
    EXPECT_EQ(got.err, "ERROR: XML_fgets(,4096,)=-5 (strlen=2) on line 1 of in.html\n");
    EXPECT_EQ(got.end, ListingEnd::bad_count);
    // The same bytes with their true count list normally, so it was the count alone that ended the
    // runs above.
    got = list({{"ab", "", 1}}, false, false);
    EXPECT_EQ(got.end, ListingEnd::complete);
}

// Under wine, /dev/full is reached as the Unix device; on Windows proper the test is skipped.
TEST(Output, AFullDeviceStopsTheListingAtTheFirstFailedWrite) {
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    // 100000 records of 9 bytes make about 900 KB, far more than output buffering should hold
    // back, so a write fails while tokens are still left.
    script.assign(100000, Scripted{"<p>", "g", 1});
    next_token = 0;
    EXPECT_EQ(list_with_reader(nullptr, full, "in.html", scripted_reader), ListingEnd::write_failed);
    EXPECT_LT(next_token, script.size()) << "the listing stopped early";
    std::fclose(full);
}

void* no_memory(std::size_t) { return nullptr; }

TEST(ListFile, SourceWithoutMemoryIsReportedAndTheOutputClosed) {
    char in_name[] = "list_file_test_in.html";
    char out_name[] = "list_file_test_out.txt";
    std::FILE* in = std::fopen(in_name, "w");
    std::fputs("<p>", in);
    std::fclose(in);
    xml_file_allocate = no_memory;
    testing::internal::CaptureStderr();
    const int status = list_file(in_name, out_name);
    const std::string err = testing::internal::GetCapturedStderr();
    // Restored before the checks, because a failing ASSERT leaves the test at once and later tests
    // would then run without an allocator.
    xml_file_allocate = std::malloc;
    EXPECT_EQ(status, listing_failed);
    EXPECT_EQ(err, "ERROR: not enough memory to read 'list_file_test_in.html'\n");
    // Opening for reading does not create a file, so a stream here proves that list_file made the
    // output before it failed.
    std::FILE* out = std::fopen(out_name, "r");
    ASSERT_NE(out, nullptr) << "the output was created";
    EXPECT_EQ(slurp(out), "");
    std::fclose(out);
    std::remove(in_name);
    std::remove(out_name);
}

TEST(ListFile, RealReaderEndToEndInBothLayouts) {
    char in_name[] = "list_file_test_page.html";
    char out_name[] = "list_file_test_page.txt";
    std::FILE* in = std::fopen(in_name, "w");
    std::fputs("<html>\n<body>Hello, world!</body>\n</html>\n", in);
    std::fclose(in);
    EXPECT_EQ(list_file(in_name, out_name), listing_complete);
    std::FILE* out = std::fopen(out_name, "r");
    // The line feed after a closing '>' is not part of the tag, so it comes out as a text record
    // of its own, "2001:".
    EXPECT_EQ(slurp(out), "1000:<html>\n2001:\n1000:<body>\n2000:Hello, world!\n1000:</body>\n2001:\n1000:</html>\n2001:\n");
    std::fclose(out);
    std::remove(in_name);
    std::remove(out_name);
}

}  // namespace
