// SPDX-License-Identifier: MIT
// Push lexers: the tokens of an input fed in chunks, byte by byte or in random sizes, are those
// of the whole input, positions included; QUARVEL_MORE comes only before the finish; the
// calls refuse what they must; and what a push lexer keeps stays bounded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "api/api_support.h"
#include "api/positioned_tokens.h"
#include "support/scratch_stream.h"

#ifdef __linux__
#include <unistd.h>
#endif

namespace {

// An input with something at every kind of boundary, longer than the margin many times over:
// comments over many lines (CR LF, lone CR), tags and texts cut at 4095 and past two thirds,
// directives in tags, a line end in a long tag, a tag of many CR LF, zero bytes, and plain
// markup between.
std::string mixed_input() {
    std::string in = "\xEF\xBB\xBF<!DOCTYPE html>\r\n";
    for (int round = 0; round < 12; ++round) {
        in += "<html>\n<body class=\"a b\">Hello,\rworld!</body>\r\n";
        in += "<!-- a comment\r\nover\rthree lines -->";
        in += "<" + std::string(5000 + round, 'a') + ">";
        in += std::string(4095 * 2 + round, 'x') + "<p>";
        in += "<p " + std::string(2728 + round % 4, 'b') + "\r\nc d>";
        in += std::string(2731, 't') + " word\n";
        in += "<a <!--#echo var=\"x\" -->\n>";
        // A tag whose line ends become blanks: it takes two input bytes for each of those.
        in += "<a";
        for (int i = 0; i < 2700; ++i) in += "\r\n";
        in += std::string(2000, 'c') + ">";
        in += std::string("z\0y<b>\0</b>", 11);
        in += "<!--" + std::string(4090 + round % 6, '-') + ">";
        for (int i = 0; i < 300; ++i) in += "<li>item " + std::to_string(i) + "</li>\n";
        // What the HTML and XML rules read otherwise: quoted '>', raw text, foreign content,
        // a DOCTYPE's internal subset, and line ends inside values.
        in += "<a href=\"x>y\" b='1\r\n2'><script>if (a<b) x = '</p>';<!--<script></script>--></script>";
        in += "<title><b>" + std::string(3000, 'r') + " </title><svg><![CDATA[ > ]]></svg>";
        in += "<!DOCTYPE d [<!ENTITY e \"]>\"><!-- ] -->]><?pi ? > ?></ x><!--->";
        in += "\r";
    }
    return in + "<unclosed";
}

struct FeedCase {
    const char* name;
    std::vector<std::size_t> sizes;  // the chunk sizes, used round and round
    std::size_t batch;               // 0: quarvel_next; else batches of this many
};
void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::size_t> random_sizes(unsigned seed, std::size_t most) {
    std::mt19937 random(seed);
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 97; ++i) {
        // Mostly small chunks, some large, and now and then nothing.
        const unsigned kind = random() % 8;
        sizes.push_back(kind == 0 ? 0 : kind < 5 ? 1 + random() % 64 : 1 + random() % most);
    }
    return sizes;
}

const FeedCase kFeeds[] = {
    {"byte_by_byte", {1}, 0},
    {"byte_by_byte_in_batches", {1}, 7},
    {"three_bytes_at_a_time", {3}, 0},
    {"at_the_margin", {QUARVEL_PUSH_MARGIN - 1, 1, QUARVEL_PUSH_MARGIN, QUARVEL_PUSH_MARGIN + 1}, 0},
    {"random_small_and_large", random_sizes(1, 70000), 0},
    {"random_in_batches", random_sizes(2, 20000), 64},
    {"random_in_batches_of_one", random_sizes(3, 5000), 1},
    {"all_at_once", {}, 256},
};

class PushFeeds : public ::testing::TestWithParam<FeedCase> {};
TEST_P(PushFeeds, SameTokensAsTheWholeInput) {
    static const std::string input = mixed_input();
    for (const int rules : {QUARVEL_RULES_LISTING, QUARVEL_RULES_HTML, QUARVEL_RULES_XML}) {
        SCOPED_TRACE("rules " + std::to_string(rules));
        const PlacedTokens want = tokens_by_next(input, rules);
        ASSERT_EQ(want.failure, "");
        ASSERT_GT(want.tokens.size(), 10000u);
        const PlacedTokens got = tokens_by_push(input, GetParam().sizes, GetParam().batch, rules);
        EXPECT_EQ(got.failure, "");
        EXPECT_EQ(got.end, QUARVEL_END);
        ASSERT_EQ(got.tokens.size(), want.tokens.size());
        for (std::size_t i = 0; i < want.tokens.size(); ++i) {
            ASSERT_EQ(got.tokens[i], want.tokens[i]) << "token " << i;
        }
        EXPECT_EQ(got.end_offset, want.end_offset);
        EXPECT_EQ(got.end_column, want.end_column);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, PushFeeds, ::testing::ValuesIn(kFeeds),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(PushFeeds, TestInputsByteByByte) {
    for (const std::string& path : test_inputs()) {
        const std::string input = read_file(path);
        ASSERT_FALSE(input.empty()) << path;
        const PlacedTokens want = tokens_by_next(input);
        const PlacedTokens got = tokens_by_push(input, {1});
        EXPECT_EQ(got.failure, "") << path;
        EXPECT_EQ(got.tokens, want.tokens) << path;
    }
}

TEST(PushLexer, MoreUntilFinishedThenTheTokensThenTheEnd) {
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_push(&lexer), QUARVEL_OK);
    quarvel_token token;
    quarvel_span span;
    EXPECT_EQ(quarvel_next(lexer, &token), QUARVEL_MORE) << "nothing fed yet";
    // A CR at the end of what was fed may be the first half of a CR LF: the token waits.
    ASSERT_EQ(quarvel_feed(lexer, "a\r", 2), QUARVEL_OK);
    EXPECT_EQ(quarvel_next(lexer, &token), QUARVEL_MORE);
    ASSERT_EQ(quarvel_feed(lexer, "\nb", 2), QUARVEL_OK);
    ASSERT_EQ(quarvel_feed(lexer, nullptr, 0), QUARVEL_OK) << "an empty chunk";
    EXPECT_EQ(quarvel_next(lexer, &token), QUARVEL_MORE);
    EXPECT_EQ(token.length, 0u);
    EXPECT_EQ(token.kind, QUARVEL_TEXT);
    EXPECT_EQ(token.flags, 0u);
    EXPECT_EQ(token.line, 1);
    EXPECT_STREQ(token.bytes, "");
    span.length = 99;
    EXPECT_EQ(quarvel_next_batch(lexer, &span, 1), QUARVEL_MORE);
    EXPECT_EQ(span.length, 99u) << "no span written";
    EXPECT_STREQ(quarvel_error_message(QUARVEL_MORE), "more input is needed first");

    ASSERT_EQ(quarvel_finish(lexer), QUARVEL_OK);
    EXPECT_EQ(quarvel_finish(lexer), QUARVEL_OK) << "a second finish changes nothing";
    EXPECT_EQ(quarvel_feed(lexer, "x", 1), QUARVEL_ERROR_BAD_ARGUMENT) << "nothing is fed after the finish";
    ASSERT_EQ(quarvel_next_batch(lexer, &span, 1), 1);
    EXPECT_EQ(std::string(span.bytes, span.length), "a\n");
    EXPECT_EQ(span.offset, 0);
    ASSERT_EQ(quarvel_next(lexer, &token), QUARVEL_TOKEN);
    EXPECT_EQ(std::string(token.bytes, token.length), "b");
    EXPECT_EQ(token.line, 2);
    EXPECT_EQ(quarvel_next(lexer, &token), QUARVEL_END);
    EXPECT_EQ(quarvel_next_batch(lexer, &span, 1), QUARVEL_END);
    EXPECT_EQ(quarvel_next(lexer, &token), QUARVEL_END) << "the end stays";
    quarvel_close(lexer);
}

// Tags and lines of text whose bytes are all fed come before the finish, and before the 8 KB
// that a token of the general reader waits for.
TEST(PushLexer, SimpleTokensComeAsTheirBytesAreFed) {
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_push(&lexer), QUARVEL_OK);
    ASSERT_EQ(quarvel_feed(lexer, "<p>hello</p>\n<b", 15), QUARVEL_OK);
    quarvel_token token;
    std::vector<std::string> early;
    while (quarvel_next(lexer, &token) == QUARVEL_TOKEN) early.emplace_back(token.bytes, token.length);
    ASSERT_GE(early.size(), 3u);
    EXPECT_EQ(early[0], "<p>");
    EXPECT_EQ(early[1], "hello");
    EXPECT_EQ(early[2], "</p>");
    ASSERT_EQ(quarvel_feed(lexer, ">", 1), QUARVEL_OK);
    ASSERT_EQ(quarvel_finish(lexer), QUARVEL_OK);
    while (quarvel_next(lexer, &token) == QUARVEL_TOKEN) early.emplace_back(token.bytes, token.length);
    EXPECT_EQ(early, (std::vector<std::string>{"<p>", "hello", "</p>", "\n", "<b>"}));
    quarvel_close(lexer);
}

TEST(PushLexer, TheMarginFedTellsTheFirstToken) {
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_push(&lexer), QUARVEL_OK);
    std::string input;
    while (input.size() < QUARVEL_PUSH_MARGIN) input += "<p>";
    input.resize(QUARVEL_PUSH_MARGIN);
    ASSERT_EQ(quarvel_feed(lexer, input.data(), input.size()), QUARVEL_OK);
    quarvel_token token;
    ASSERT_EQ(quarvel_next(lexer, &token), QUARVEL_TOKEN);
    EXPECT_EQ(std::string(token.bytes, token.length), "<p>");
    quarvel_close(lexer);
}

TEST(PushLexer, RefusedCalls) {
    quarvel_lexer* memory = nullptr;
    ASSERT_EQ(quarvel_open_memory(&memory, "<p>", 3), QUARVEL_OK);
    EXPECT_EQ(quarvel_feed(memory, "x", 1), QUARVEL_ERROR_BAD_ARGUMENT) << "no push lexer";
    EXPECT_EQ(quarvel_finish(memory), QUARVEL_ERROR_BAD_ARGUMENT) << "no push lexer";
    quarvel_close(memory);
    EXPECT_EQ(quarvel_open_push(nullptr), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_feed(nullptr, "x", 1), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_finish(nullptr), QUARVEL_ERROR_NULL_ARGUMENT);
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_push(&lexer), QUARVEL_OK);
    EXPECT_EQ(quarvel_feed(lexer, nullptr, 1), QUARVEL_ERROR_NULL_ARGUMENT);
    quarvel_close(lexer);  // unfinished, with nothing fed: freed all the same
}

TEST(PushLexer, ListedOnlyOnceFinished) {
    using namespace std::string_literals;
    const std::string input = "<html>\n<body>Hello,\0world!</body>\r\n<!-- c\n-->"s;
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_push(&lexer), QUARVEL_OK);
    ASSERT_EQ(quarvel_feed(lexer, input.data(), input.size()), QUARVEL_OK);
    std::FILE* out = temporary_stream();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(quarvel_list(lexer, out, QUARVEL_TERSE, "x", nullptr), QUARVEL_ERROR_BAD_ARGUMENT);
#ifndef _WIN32
    EXPECT_EQ(quarvel_list_fd(lexer, fileno(out), QUARVEL_TERSE, "x", nullptr), QUARVEL_ERROR_BAD_ARGUMENT);
#endif
    EXPECT_EQ(slurp(out), "") << "nothing written";
    ASSERT_EQ(quarvel_finish(lexer), QUARVEL_OK);
    std::FILE* messages = temporary_stream();
    EXPECT_EQ(quarvel_list(lexer, out, QUARVEL_VERBOSE, "x", messages), QUARVEL_OK);
    EXPECT_EQ(slurp(out), listing_of(input, QUARVEL_VERBOSE, nullptr, "x", messages));
    EXPECT_EQ(slurp(messages), std::string("ERROR: zero-byte on or near line 2 of x\n").append(
                                   "ERROR: zero-byte on or near line 2 of x\n"))
        << "reported by each listing";
    std::fclose(messages);
    std::fclose(out);
    quarvel_close(lexer);
}

#ifdef __linux__
// Resident memory in bytes, from /proc/self/statm.
long resident_bytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// 64 MB fed in chunks of 4 KB, with the tokens taken after each: what the lexer keeps must not
// grow with the input.
TEST(PushLexer, MemoryStaysBoundedWhileTokensAreTaken) {
    if (QUARVEL_TEST_UNDER_TSAN) GTEST_SKIP() << "ThreadSanitizer's shadow memory decides the resident size";
    std::string chunk;
    while (chunk.size() < 4096 - 40) chunk += "<li class=\"x\">item</li>\r\n";
    chunk.resize(4096, 'w');
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_push(&lexer), QUARVEL_OK);
    std::vector<quarvel_span> spans(512);
    auto feed_and_take = [&](int chunks) {
        for (int i = 0; i < chunks; ++i) {
            ASSERT_EQ(quarvel_feed(lexer, chunk.data(), chunk.size()), QUARVEL_OK);
            while (quarvel_next_batch(lexer, spans.data(), spans.size()) > 0) {
            }
        }
    };
    feed_and_take(256);  // 1 MB: the buffers are all made by now
    const long before = resident_bytes();
    feed_and_take(256 * 63);
    const long grown = resident_bytes() - before;
    EXPECT_LT(grown, 16L << 20) << "resident memory grew by " << grown << " bytes";
    quarvel_close(lexer);
}
#endif

}  // namespace
