// SPDX-License-Identifier: MIT
// A listing in, as pieces of any size, the document and the messages out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "join/join_output.h"
#include "support/scratch_stream.h"
#include "join/joiner.h"

namespace {

// A stream that collects what is written to it.
class Collector {
public:
    Collector() : stream_(temporary_stream()) {}
    ~Collector() {
        if (stream_ != nullptr) std::fclose(stream_);
    }
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    std::FILE* stream() { return stream_; }
    // The position after the flush is taken as the length, so it must stand at the end of the
    // data; the last seek puts it back there. C also asks for such a seek before writing again
    // after a read. A short read gives an empty string.
    std::string text() {
        std::fflush(stream_);
        const long end = std::ftell(stream_);
        std::rewind(stream_);
        std::string all(static_cast<std::size_t>(end), '\0');
        if (end > 0 && std::fread(&all[0], 1, all.size(), stream_) != all.size()) all.clear();
        std::fseek(stream_, end, SEEK_SET);
        return all;
    }

private:
    std::FILE* stream_;
};

struct Joined {
    std::string document;
    std::string messages;
    long long bad_lines;
};

// Feeds `listing` in pieces of `piece` bytes (0: all at once).
Joined join(const std::string& listing, std::size_t piece) {
    Collector document, messages;
    long long bad_lines = 0;
    {
        JoinOutput output(document.stream());
        Joiner joiner(output, "in.lst", messages.stream());
        // A step of 0 would never end the loop. One more than the size feeds everything in one
        // call and stays above 0 for an empty listing, for which feed is not called at all.
        if (piece == 0) piece = listing.size() + 1;
        for (std::size_t at = 0; at < listing.size(); at += piece) {
            joiner.feed(listing.data() + at, std::min(piece, listing.size() - at));
        }
        // finish comes after the last feed, since only then is a last line without a line end
        // known to be complete. report_unshown then adds the summary of the bad lines past the
        // cap, as the last message.
        joiner.finish();
        joiner.report_unshown();
        output.flush();
        bad_lines = joiner.bad_lines();
    }
    return Joined{document.text(), messages.text(), bad_lines};
}

struct StreamCase {
    const char* label;
    std::string listing;
    std::string document;
    std::string messages;
};

// The five bytes of `2000:` count towards the limit: 5 + (longest_record - 4) is longest_record +
// 1, and the next string comes to longest_record exactly. Both must be defined before the table
// that copies them.
const std::string too_long = "2000:" + std::string(longest_record - 4, 'x');  // one byte over
const std::string longest = "2000:" + std::string(longest_record - 5, 'y');

// A line feed in the document comes from a record's own flag, not from the listing's line ends:
// `2001:a` and `2000:end` give `a`, a line feed and `end`. A rejected line still counts as one in
// the numbering, however long it is. The limit leaves out the line end, so a record of full length
// passes with CR LF too.
const StreamCase stream_cases[] = {
    {"nothing", "", "", ""},
    {"terse", "1000:<a>\n2001:\n2000:b\n", "<a>\nb", ""},
    {"verbose", "/Tag: '<a>'\n/Txt+LF: ''\n/Txt: 'b'\n", "<a>\nb", ""},
    {"layouts mixed", "1000:<a>\n/Txt+LF: 'b'\n3/Cmt: '<!---->'\n4/2001:\n5/Txt/NULL\n0000:\n",
     "<a>b\n<!---->\n", ""},
    {"CR LF line ends", "1000:<a>\r\n2001:x\r\n/Txt: 'y'\r\n", "<a>x\ny", ""},
    {"last line without line end", "2001:a\n2000:end", "a\nend", ""},
    {"last line ends in CR", "2001:a\r\n/Txt: 'end'\r", "a\nend", ""},
    {"CR inside a token stays", "2000:a\rb\n", "a\rb", ""},
    {"only one CR goes", "2000:a\r\r\n", "a\r", ""},
    {"bad line in the middle", "2000:a\nnope\n2000:b\n", "ab",
     "ERROR: line 2 of in.lst is not a record\n"},
    {"empty lines", "\n2000:a\n\r\n2000:b", "ab",
     "ERROR: line 1 of in.lst is not a record\nERROR: line 3 of in.lst is not a record\n"},
    {"bad last line without line end", "2000:a\n/Txt: 'b", "a",
     "ERROR: line 2 of in.lst is not a record\n"},
    {"longest record", longest + "\n" + longest + "\r\n",
     std::string(2 * (longest_record - 5), 'y'), ""},
    {"one byte too long", "2000:a\n" + too_long + "\n2000:b\n", "ab",
     "ERROR: line 2 of in.lst is longer than 65536 bytes, not a record\n"},
    {"too long with CR LF", "2000:a\r\n" + too_long + "\r\n2000:b\r\n", "ab",
     "ERROR: line 2 of in.lst is longer than 65536 bytes, not a record\n"},
    {"far too long, then counting goes on",
     "2000:a\n" + std::string(300000, 'z') + "\n2000:b\nbad\n", "ab",
     "ERROR: line 2 of in.lst is longer than 65536 bytes, not a record\n"
     "ERROR: line 4 of in.lst is not a record\n"},
    {"too long without line end", "2000:a\n" + std::string(70000, 'z'), "a",
     "ERROR: line 2 of in.lst is longer than 65536 bytes, not a record\n"},
};

TEST(Joiner, JoinsWhateverThePieces) {
    for (const auto& c : stream_cases) {
        // Pieces of 1 part every CR from its LF. 65537 bytes hold a longest record and its line
        // feed exactly, while the line of 300000 bytes still spans several feeds.
        for (std::size_t piece : {0, 1, 2, 3, 5, 64, 4096, 65537}) {
            const Joined got = join(c.listing, piece);
            EXPECT_EQ(got.document, c.document) << c.label << ", pieces of " << piece;
            EXPECT_EQ(got.messages, c.messages) << c.label << ", pieces of " << piece;
            long long reported = 0;
            // These listings have at most two bad lines, below the cap of ten, so each has its own
            // message to count. Stepping one past a match keeps find from returning it again.
            for (std::size_t at = 0; (at = c.messages.find("ERROR:", at)) != std::string::npos; ++at) {
                ++reported;
            }
            EXPECT_EQ(got.bad_lines, reported) << c.label << ", pieces of " << piece;
        }
    }
}

// The bad lines of a listing built in code: `count` of them, every other one a record, and
// the last a line too long, so that both messages are capped alike.
std::string listing_with_bad_lines(int count) {
    std::string listing;
    for (int i = 1; i < count; ++i) listing += "2000:r\nbad\n";
    return listing + "2000:r\n" + std::string(longest_record + 1, 'z') + "\n";
}

TEST(Joiner, ReportsTheFirstTenBadLinesAndCountsTheRest) {
    struct CapCase {
        int bad;
        const char* summary;  // the last message
    };
    const CapCase cases[] = {
        {9, ""},
        {10, ""},
        {11, "ERROR: 1 more line of in.lst is not a record\n"},
        {116, "ERROR: 106 more lines of in.lst are not records\n"},
    };
    for (const auto& c : cases) {
        std::string want;
        for (int i = 1; i <= std::min(c.bad, 10); ++i) {
            // The line that is too long is the last bad one, so it gets its own message only in
            // the cases of 9 and 10; with 11 and 116 it is among those the summary counts.
            want += "ERROR: line " + std::to_string(2 * i) + " of in.lst " +
                    (i == c.bad ? "is longer than 65536 bytes, not a record\n" : "is not a record\n");
        }
        want += c.summary;
        for (std::size_t piece : {0, 3, 4096}) {
            const Joined got = join(listing_with_bad_lines(c.bad), piece);
            EXPECT_EQ(got.messages, want) << c.bad << " bad lines, pieces of " << piece;
            EXPECT_EQ(got.bad_lines, c.bad) << c.bad << " bad lines, pieces of " << piece;
            EXPECT_EQ(got.document, std::string(static_cast<std::size_t>(c.bad), 'r')) << c.bad;
        }
    }
}

TEST(Joiner, MessageComesAfterWhatWasJoinedBeforeIt) {
    // Document and messages on one stream, as with 2>&1.
    Collector both;
    // The output buffers, so `before` has to be written out ahead of the message; left in the
    // buffer, it would land behind the error line.
    JoinOutput output(both.stream());
    Joiner joiner(output, "-", both.stream());
    const std::string listing = "2001:before\n?\n2001:after\n";
    joiner.feed(listing.data(), listing.size());
    joiner.finish();
    output.flush();
    EXPECT_EQ(both.text(), "before\nERROR: line 2 of - is not a record\nafter\n");
}

TEST(JoinOutput, LargeAndSmallPiecesKeepTheirOrder) {
    Collector document;
    std::string expected;
    {
        JoinOutput output(document.stream());
        const std::string big(JoinOutput::buffer_bytes + 3, 'b');
        // With the line feed put after it, this makes buffer_bytes exactly, so the second line
        // feed tests the step after a full buffer.
        const std::string fill(JoinOutput::buffer_bytes - 1, 'f');
        output.put("a", 1);
        output.put(big.data(), big.size());  // larger than the buffer: goes straight through
        output.put(fill.data(), fill.size());
        output.put_line_feed();               // fills the buffer exactly
        output.put_line_feed();
        output.flush();
        EXPECT_FALSE(output.failed());
        expected = "a" + big + fill + "\n\n";
    }
    EXPECT_EQ(document.text(), expected);
}

}  // namespace
