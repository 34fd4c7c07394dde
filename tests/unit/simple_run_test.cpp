// SPDX-License-Identifier: MIT
// The listing's runs of simple tokens against the reader taken one token at a time: every layout, with
// the input arriving in reads of every small size, so that each token boundary, each stop
// byte and each rule's hand-over meets the edge of a read. Also the stop masks of each
// instruction set against the portable ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/settings.h"
#include "program/list_file.h"
#include "support/reader_tokens.h"
#include "support/token_capture.h"
#include "listing/token_listing.h"
#include "tokenizer/lexer.h"
#include "tokenizer/scan_portable.h"
#include "tokenizer/stop_masks.h"
#include "program/xml_fgets.h"
#if defined(__SSE2__) && !defined(QUARVEL_NO_SIMD)
#include "tokenizer/scan_sse2.h"
#endif

namespace {

// How the listing takes its tokens: in runs where it can, as the program does, or every one
// through the reader, one call each.
enum class Taking { in_runs, one_at_a_time };

struct Listed {
    std::string out, err;
    bool operator==(const Listed& o) const { return out == o.out && err == o.err; }
};

Listed list(const std::string& input, Taking taking, std::size_t read_size, bool verbose_layout,
            bool numbered) {
    verbose = verbose_layout;
    number_lines = numbered;
    XML_FILE* source = XML_attach(stream_of(input));
    if (read_size != 0) source->input.read_most = read_size;
    std::FILE* out = temporary_stream();
    testing::internal::CaptureStderr();
    if (taking == Taking::in_runs) {
        list_tokens(source, out, "in.html");
    } else {
        list_with_reader(source, out, "in.html", XML_fgets);
    }
    Listed got{slurp(out), testing::internal::GetCapturedStderr()};
    XML_release(source);
    std::fclose(out);
    verbose = number_lines = 0;
    return got;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct BulkCase {
    const char* name;
    std::string input;
};

const BulkCase kBulkCases[] = {
    {"page", "<html>\n<body class=\"x\">Hello, <b>world</b>!</body>\n</html>\n"},
    {"adjacent_tags_and_empty_lines", "<a><b></b></a>\n\n\n<c/><d>\n<e>x\n"},
    {"crlf_and_lone_cr", "<p>a\r\nb\rc\r\r\n<q>\r"},
    {"comments_over_lines", "x<!-- one\ntwo -- > three -->y<!---->z<!-->w\n"},
    {"directive_inside_a_tag", "<a href=\"<!--#echo var=\"X\" -->\">t</a>\n<b c=\"--\">"},
    {"line_ends_inside_tags", "<a\nb=\"1\"\r\nc>d<e\r>"},
    {"zero_bytes", std::string("a\0b<c\0d>\n<e>\0", 13)},
    {"unclosed_tag_at_the_end", "text<unclosed attr=1"},
    {"long_text_and_tags", repeat("word ", 700) + "<" + repeat("t", 3000) + ">\n" + repeat("y", 2735) + "\n"},
    {"long_quoted_attribute", "<a b=\"" + repeat("v w ", 800) + "\">" + repeat("<i>", 40)},
    {"many_short_tokens", repeat("<a>b\n<c>d</c>\n", 300)},
};

class BulkListing : public ::testing::TestWithParam<BulkCase> {};

TEST_P(BulkListing, SameRecordsAsOneTokenAtATime) {
    const std::string& input = GetParam().input;
    for (bool verbose_layout : {false, true}) {
        for (bool numbered : {false, true}) {
            const Listed want = list(input, Taking::one_at_a_time, 0, verbose_layout, numbered);
            for (std::size_t read_size : {1, 2, 3, 5, 7, 31, 63, 64, 65, 127, 128, 129, 1000, 0}) {
                EXPECT_EQ(list(input, Taking::in_runs, read_size, verbose_layout, numbered), want)
                    << "reads of " << read_size << ", -v " << verbose_layout << ", -n " << numbered;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BulkListing, ::testing::ValuesIn(kBulkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file of many blocks (two megabytes, well past where a read-ahead thread starts) is read
// on by a thread of its own; its records are the same, and so are the reports of a zero byte
// and a line end far into it.
TEST(BulkListing, LargeFileReadAheadGivesTheSameListing) {
    std::string input = repeat("<p class=\"a\">text and <b>more</b>\r\n<!-- a\ncomment -->\n", 40000);
    input[input.size() * 2 / 3] = '\0';
    for (bool verbose_layout : {false, true}) {
        for (bool numbered : {false, true}) {
            EXPECT_EQ(list(input, Taking::in_runs, 0, verbose_layout, numbered),
                      list(input, Taking::one_at_a_time, 0, verbose_layout, numbered))
                << "-v " << verbose_layout << ", -n " << numbered;
        }
    }
}

// A caller's bytes in memory have no slack behind them: the bulk path must read none past
// their end (the sanitizer builds run this on an allocation of exactly the input's size).
TEST_P(BulkListing, MemorySourceListsAsAStreamDoes) {
    const std::string& input = GetParam().input;
    for (bool verbose_layout : {false, true}) {
        const std::vector<char> bytes(input.begin(), input.end());
        Lexer* lexer = lexer_create(std::malloc);
        ASSERT_NE(lexer, nullptr);
        byte_input_over_memory(lexer->source.input, bytes.data(), bytes.size());
        lexer_start(lexer);
        std::FILE* out = temporary_stream();
        std::FILE* messages = temporary_stream();
        ListingOptions options;
        options.verbose = verbose_layout;
        write_listing(*lexer, out, options, "in.html", messages);
        const Listed got{slurp(out), slurp(messages)};
        lexer_destroy(lexer);
        std::fclose(out);
        std::fclose(messages);
        EXPECT_EQ(got, list(input, Taking::one_at_a_time, 0, verbose_layout, false)) << "-v " << verbose_layout;
    }
}

// Random bytes drawn mostly from the stop bytes and their neighbours.
TEST(BulkListing, ByteSoupAtEverySmallReadSize) {
    std::mt19937 random(20261222);
    const char alphabet[] = "<>\n\r\0-!# \"ab";
    for (int round = 0; round < 40; ++round) {
        std::string input(1 + random() % 600, ' ');
        for (char& c : input) c = alphabet[random() % (sizeof alphabet - 1)];
        const bool verbose_layout = round % 2 != 0;
        const bool numbered = round % 4 >= 2;
        const Listed want = list(input, Taking::one_at_a_time, 0, verbose_layout, numbered);
        for (std::size_t read_size : {1, 2, 64, 0}) {
            ASSERT_EQ(list(input, Taking::in_runs, read_size, verbose_layout, numbered), want)
                << "round " << round << ", reads of " << read_size;
        }
    }
}

TEST(StopMasks, EveryInstructionSetAgreesWithThePortableOne) {
    std::mt19937 random(7);
    constexpr std::size_t blocks = 37;
    std::vector<unsigned char> bytes(64 * blocks);
    const unsigned char alphabet[] = {'<', '>', '\n', '\r', 0, 'a', 0x80, 0xFF, '=', ';', '.'};
    for (unsigned char& b : bytes) b = alphabet[random() % sizeof alphabet];
    std::vector<std::uint64_t> want_text(blocks), want_tag(blocks), text(blocks), tag(blocks);
    stop_masks_portable(bytes.data(), blocks, want_text.data(), want_tag.data());
    std::vector<StopMaskFunction> others = {stop_mask_function()};
#if defined(__SSE2__) && !defined(QUARVEL_NO_SIMD)
    others.push_back(stop_masks_sse2);
#endif
#if defined(QUARVEL_HAVE_AVX2)
    if (__builtin_cpu_supports("avx2")) others.push_back(stop_masks_avx2);
#endif
    for (StopMaskFunction f : others) {
        f(bytes.data(), blocks, text.data(), tag.data());
        EXPECT_EQ(text, want_text);
        EXPECT_EQ(tag, want_tag);
    }
    // Spot checks of the portable masks themselves: '<' stops a text, '>' a tag, CR, LF and
    // zero bytes both.
    const unsigned char block[64] = {'<', '>', '\n', '\r', 0, 'x'};
    std::uint64_t t, g;
    stop_masks_portable(block, 1, &t, &g);
    const std::uint64_t zeros_past_six = ~std::uint64_t{0} << 6;
    EXPECT_EQ(t, 0b11101u | zeros_past_six);
    EXPECT_EQ(g, 0b11110u | zeros_past_six);
}

// The scan back for the start of a run's last line: how many bytes there are up to the last
// line feed, that one included, at every place of a 16-byte block and across blocks.
TEST(ByteScans, BytesThroughTheLastLineFeed) {
    struct Case {
        std::string bytes;
        std::size_t want;
    };
    const std::string x16(16, 'x');
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"\n", 1},
        {"a\nb", 2},
        {"\n" + x16 + x16, 1},                    // found in the short head, after two whole blocks
        {x16 + "\n", 17},                         // the last byte, in a block of its own
        {"\n" + std::string(14, 'x') + "\n", 16},  // both ends of one block: the later one
        {"\n" + x16 + "\n" + x16, 18},            // the last of two, in the block before the last
        {x16 + x16 + x16, 0},
    };
    for (const Case& c : cases) {
        const auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(portable_scan::bytes_through_last_line_feed(p, c.bytes.size()), c.want) << c.bytes;
#if defined(__SSE2__) && !defined(QUARVEL_NO_SIMD)
        EXPECT_EQ(sse2_scan::bytes_through_last_line_feed(p, c.bytes.size()), c.want) << c.bytes;
#endif
    }
}

#define QUARVEL_NAME_OF2(x) #x
#define QUARVEL_NAME_OF(x) QUARVEL_NAME_OF2(x)

// A pinned build runs the level it names; otherwise the best one the CPU has.
TEST(StopMasks, TheLevelInUseIsThePinnedOrTheBestOne) {
    const std::string name = scan_level_name(scan_level());
#if defined(QUARVEL_SCAN_LEVEL)
    const std::string pinned = QUARVEL_NAME_OF(QUARVEL_SCAN_LEVEL);
#if defined(QUARVEL_HAVE_AVX2)
    // AVX2 only where the CPU has it: elsewhere the pinned build falls back to SSE2.
    if (pinned == "avx2" && !__builtin_cpu_supports("avx2")) {
        EXPECT_EQ(name, "sse2");
        GTEST_SKIP() << "pinned to avx2 on a CPU without AVX2: SSE2 runs instead";
    }
#endif
    EXPECT_EQ(name, pinned);
#elif defined(QUARVEL_NO_SIMD) || !defined(__SSE2__)
    EXPECT_EQ(name, "portable");
#elif defined(QUARVEL_HAVE_AVX2)
    EXPECT_EQ(name, __builtin_cpu_supports("avx2") ? "avx2" : "sse2");
#else
    EXPECT_EQ(name, "sse2");
#endif
}

}  // namespace
