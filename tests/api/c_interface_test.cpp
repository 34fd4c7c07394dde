// SPDX-License-Identifier: MIT
// The C interface, function by function: what each returns for good and bad arguments, and
// that its records and listings are the quarvel program's, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "api/api_support.h"
#include "support/scratch_stream.h"

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// A token as quarvel_next describes it, for comparing whole sequences.
struct Tok {
    // The public QUARVEL_TAG, QUARVEL_TEXT or QUARVEL_COMMENT value; the three helpers below fill
    // it in.
    int kind;
    unsigned flags;
    quarvel_line_number line;
    // A copy of the token's bytes, so a sequence can still be compared once the lexer has moved on
    // or been closed.
    std::string bytes;
    bool operator==(const Tok& o) const {
        return kind == o.kind && flags == o.flags && line == o.line && bytes == o.bytes;
    }
};
// Found by GoogleTest through the namespace of Tok, so a failed comparison of two sequences shows
// readable tokens and not the raw memory of the struct.
std::ostream& operator<<(std::ostream& os, const Tok& t) {
    return os << "{kind " << t.kind << ", flags " << t.flags << ", line " << t.line << ", '" << t.bytes << "'}";
}
// Short names to keep the tables below readable. They combine with |, as in T | L for a piece that
// is cut and also ends in a line feed.
constexpr unsigned T = QUARVEL_TRUNCATED, C = QUARVEL_CONTINUED, L = QUARVEL_LINE_FEED;
// The line comes before the flags because every expected token has one, while plain tokens leave
// the flags at 0.
Tok tag(std::string b, quarvel_line_number line, unsigned flags = 0) { return {QUARVEL_TAG, flags, line, b}; }
Tok text(std::string b, quarvel_line_number line, unsigned flags = 0) { return {QUARVEL_TEXT, flags, line, b}; }
Tok comment(std::string b, quarvel_line_number line, unsigned flags = 0) { return {QUARVEL_COMMENT, flags, line, b}; }

// Every token of a lexer and the status that ended them (QUARVEL_END or an error).
std::vector<Tok> tokens_of(quarvel_lexer* lexer, int* end) {
    std::vector<Tok> tokens;
    quarvel_token t;
    int status;
    // Anything but QUARVEL_TOKEN stops the loop, errors included, and the tokens gathered before
    // it are still returned. Callers must therefore check `end` as well as the sequence.
    while ((status = quarvel_next(lexer, &t)) == QUARVEL_TOKEN) {
        // The length is passed on because a token may hold zero bytes; building the string from
        // the pointer alone would stop at the first one.
        tokens.push_back({t.kind, t.flags, t.line, std::string(t.bytes, t.length)});
        // The byte just past the counted ones must be zero, so that bytes can also be used as a C
        // string. ADD_FAILURE is used because the ASSERT macros need a function returning void;
        // the loop goes on after it. The token is already stored, so the size is its number
        // counted from 1.
        if (t.bytes[t.length] != 0) ADD_FAILURE() << "no zero byte behind token " << tokens.size();
    }
    *end = status;
    return tokens;
}

// ---- version and error texts ----

TEST(Version, NumberAndStringAreTheHeaders) {
    // 1 * 10000 + 42 * 100 + 0.
    EXPECT_EQ(quarvel_version_number(), 14200u);
    EXPECT_STREQ(quarvel_version_string(), "1.42.0");
}

TEST(ErrorMessage, EveryCodeHasItsOwnText) {
    // The codes by number, as a caller of another language sees them.
    const std::pair<int, const char*> codes[] = {
        {-1, "a required pointer is null"},   {-2, "an argument is out of range"},
        {-3, "the file descriptor is not open"}, {-4, "not enough memory"},
        {-5, "reading the input failed"},     {-6, "writing the output failed"},
        {-7, "the buffer is too small for the record"}, {-8, "internal error"},
        {-9, "the file could not be opened"}, {-100, "more input is needed first"},
    };
    for (const auto& code : codes) EXPECT_STREQ(quarvel_error_message(code.first), code.second) << code.first;
    // Statuses that report success, such as a token being ready, share one text, and a number
    // outside the table gets a fallback text rather than a null pointer.
    EXPECT_STREQ(quarvel_error_message(QUARVEL_OK), "no error");
    EXPECT_STREQ(quarvel_error_message(QUARVEL_TOKEN), "no error");
    EXPECT_STREQ(quarvel_error_message(-1000), "unknown error");
}

// ---- opening lexers with bad arguments ----

int closed_descriptor() {
    // Gives a number that was open a moment ago and is closed now. The system may hand the same
    // number to whatever is opened next, so callers make it right in the argument list of the call
    // under test.
    std::FILE* f = temporary_stream();
#ifdef _WIN32
    // A duplicate is closed rather than the stream's own descriptor, which fclose below still has
    // to close itself.
    const int fd = _dup(_fileno(f));
    _close(fd);
#else
    // With 5 for the stream, say, the copy may be 6: 6 is closed here, 5 by fclose, and 6 is
    // returned.
    const int fd = dup(fileno(f));
    close(fd);
#endif
    std::fclose(f);
    return fd;
}

// Stands in as a valid, non-null function where the null handle is to be the one thing wrong with
// the call.
std::ptrdiff_t read_nothing(void*, unsigned char*, std::size_t) { return 0; }

struct OpenCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table may capture nothing.
    int (*open)(quarvel_lexer** lexer);  // given the place for the handle, or ignoring it
    int want;
    bool handle_given;                   // whether `open` passes the place on
};
// GoogleTest prints a parameter through this function, so a failure shows the case name and not
// the bytes of the struct. The other tables do the same.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }
// Each row has one thing wrong, so the expected status has a single cause. The memory row passes a
// size of 1 with its null bytes, since it is the combination that is refused. closed_descriptor
// runs inside the lambda, when the test runs, and not when the table is built, or the number could
// be in use again by then.
const OpenCase kBadOpens[] = {
    {"stream_null_handle", [](quarvel_lexer**) { return quarvel_open_stream(nullptr, stdin); }, QUARVEL_ERROR_NULL_ARGUMENT, false},
    {"stream_null_stream", [](quarvel_lexer** l) { return quarvel_open_stream(l, nullptr); }, QUARVEL_ERROR_NULL_ARGUMENT, true},
    {"fd_null_handle", [](quarvel_lexer**) { return quarvel_open_fd(nullptr, 0); }, QUARVEL_ERROR_NULL_ARGUMENT, false},
    {"fd_negative", [](quarvel_lexer** l) { return quarvel_open_fd(l, -1); }, QUARVEL_ERROR_BAD_DESCRIPTOR, true},
    {"fd_closed", [](quarvel_lexer** l) { return quarvel_open_fd(l, closed_descriptor()); }, QUARVEL_ERROR_BAD_DESCRIPTOR, true},
    {"function_null_handle", [](quarvel_lexer**) { return quarvel_open_function(nullptr, read_nothing, nullptr); },
     QUARVEL_ERROR_NULL_ARGUMENT, false},
    {"function_null_function", [](quarvel_lexer** l) { return quarvel_open_function(l, nullptr, nullptr); },
     QUARVEL_ERROR_NULL_ARGUMENT, true},
    {"memory_null_handle", [](quarvel_lexer**) { return quarvel_open_memory(nullptr, "x", 1); }, QUARVEL_ERROR_NULL_ARGUMENT, false},
    {"memory_null_bytes_with_a_size", [](quarvel_lexer** l) { return quarvel_open_memory(l, nullptr, 1); },
     QUARVEL_ERROR_NULL_ARGUMENT, true},
    {"path_null_handle", [](quarvel_lexer**) { return quarvel_open_path(nullptr, "x"); }, QUARVEL_ERROR_NULL_ARGUMENT,
     false},
    {"path_null_path", [](quarvel_lexer** l) { return quarvel_open_path(l, nullptr); }, QUARVEL_ERROR_NULL_ARGUMENT, true},
    {"path_missing", [](quarvel_lexer** l) { return quarvel_open_path(l, "no/such/file.html"); }, QUARVEL_ERROR_OPEN, true},
};
class BadOpen : public ::testing::TestWithParam<OpenCase> {};
TEST_P(BadOpen, FailsAndLeavesNoHandle) {
    int anything;
    // A marker that is compared but never followed. Starting from null instead would hide an open
    // call that fails without setting the handle.
    quarvel_lexer* const stale = reinterpret_cast<quarvel_lexer*>(&anything);  // not null
    quarvel_lexer* lexer = stale;
    // Rows that pass a null place ignore `lexer`, so for them the marker has to come through
    // unchanged.
    EXPECT_EQ(GetParam().open(&lexer), GetParam().want);
    // Where a place for the handle was given, it is null now.
    EXPECT_EQ(lexer, GetParam().handle_given ? nullptr : stale);
}
// The case names become part of the test names, so they may hold only letters, digits and
// underscores and must differ within their table.
INSTANTIATE_TEST_SUITE_P(Table, BadOpen, ::testing::ValuesIn(kBadOpens),
                         [](const auto& c) { return std::string(c.param.name); });

// ---- calls on a null handle, or with a null place for the answer ----

TEST(NullHandle, EveryCallRefusesIt) {
    quarvel_token token;
    // In each of these calls the other arguments are good, so the null handle alone must cause the
    // refusal.
    EXPECT_EQ(quarvel_next(nullptr, &token), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_mend(nullptr), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_list(nullptr, stdout, QUARVEL_TERSE, "x", nullptr), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_list_fd(nullptr, 1, QUARVEL_TERSE, "x", nullptr), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_list_path(nullptr, "out", QUARVEL_TERSE, "x", nullptr), QUARVEL_ERROR_NULL_ARGUMENT);
    // Having no lexer counts as having no system error, and closing null is allowed, so cleanup
    // code needs no check of its own.
    EXPECT_EQ(quarvel_errno(nullptr), 0);
    quarvel_close(nullptr);

    quarvel_lexer* lexer = nullptr;
    // One token is enough: if a refused call below took it, the list compared at the end would
    // come out empty.
    ASSERT_EQ(quarvel_open_memory(&lexer, "<p>", 3), QUARVEL_OK);
    EXPECT_EQ(quarvel_next(lexer, nullptr), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_list(lexer, nullptr, QUARVEL_TERSE, "x", nullptr), QUARVEL_ERROR_NULL_ARGUMENT);
    // The valid layouts are 0 to 3, the two layout bits in every combination, so 4 is the first
    // value out of range.
    EXPECT_EQ(quarvel_list(lexer, stdout, 4u, "x", nullptr), QUARVEL_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(quarvel_list_fd(lexer, closed_descriptor(), QUARVEL_TERSE, "x", nullptr), QUARVEL_ERROR_BAD_DESCRIPTOR);
    EXPECT_EQ(quarvel_list_fd(lexer, -1, QUARVEL_TERSE, "x", nullptr), QUARVEL_ERROR_BAD_DESCRIPTOR);
    EXPECT_EQ(quarvel_list_path(lexer, nullptr, QUARVEL_TERSE, "x", nullptr), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_list_path(lexer, "never-made.txt", 4u, "x", nullptr), QUARVEL_ERROR_BAD_ARGUMENT);
    // None of the refused calls read anything: the token is still there.
    int end;
    EXPECT_EQ(tokens_of(lexer, &end), std::vector<Tok>{tag("<p>", 1)});
    EXPECT_EQ(end, QUARVEL_END);
    quarvel_close(lexer);
}

// ---- tokens ----

struct TokenCase {
    const char* name;
    // A std::string, since inputs may hold zero bytes; those rows give the length explicitly, as a
    // literal alone would be cut at the first zero.
    std::string input;
    std::vector<Tok> want;
};
void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }
const TokenCase kTokenCases[] = {
    {"empty_input_ends_at_once", "", {}},
    {"typical_page",
     "<html>\n<body>Hello, world!</body>\n</html>\n",
     {tag("<html>", 1), text("\n", 1, L), tag("<body>", 2), text("Hello, world!", 2), tag("</body>", 2),
      text("\n", 2, L), tag("</html>", 3), text("\n", 3, L)}},
    {"crlf_and_lone_cr_are_line_feeds", "a\r\nb\rc", {text("a\n", 1, L), text("b\n", 2, L), text("c", 3)}},
    {"line_end_in_a_tag_is_a_blank", "<a\nhref=x>", {tag("<a href=x>", 1)}},
    {"comment_line_by_line",
     "<!-- one\ntwo -->",
     {comment("<!-- one\n", 1, T | L), comment("two -->", 2, C)}},
    {"zero_bytes_stay_raw", std::string("a\0b", 3), {text(std::string("a\0b", 3), 1)}},
    {"text_at_the_length_limit_is_cut_and_flagged",
     std::string(4095, 'x') + "y",
     {text(std::string(4095, 'x'), 1, T), text("y", 1, C)}},
    {"text_past_two_thirds_is_cut_at_a_blank_unflagged",
     std::string(2731, 'x') + " y",
     {text(std::string(2731, 'x') + " ", 1), text("y", 1)}},
    {"tag_past_two_thirds_is_cut_at_a_blank_and_flagged",
     "<" + std::string(2730, 'x') + " y>",
     {tag("<" + std::string(2730, 'x') + " ", 1, T), tag("y>", 1, C)}},
};
class Tokens : public ::testing::TestWithParam<TokenCase> {};
TEST_P(Tokens, KindsFlagsLinesAndBytes) {
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_memory(&lexer, GetParam().input.data(), GetParam().input.size()), QUARVEL_OK);
    int end;
    EXPECT_EQ(tokens_of(lexer, &end), GetParam().want);
    EXPECT_EQ(end, QUARVEL_END);
    quarvel_token token;
    // Asking again after the end is allowed and repeats the answer; the token is then set to
    // length 0 rather than left with its old contents.
    EXPECT_EQ(quarvel_next(lexer, &token), QUARVEL_END) << "the end stays";
    EXPECT_EQ(token.length, 0u);
    quarvel_close(lexer);
}
INSTANTIATE_TEST_SUITE_P(Table, Tokens, ::testing::ValuesIn(kTokenCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(Mend, TurnsZeroBytesIntoBlanksInPlace) {
    // Seven bytes: five for the tag with a zero inside it, then two zeros that make up a text of
    // their own.
    const std::string input("<a\0b>\0\0", 7);
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_memory(&lexer, input.data(), input.size()), QUARVEL_OK);
    // Mending works on the token last handed out, so before the first quarvel_next there is
    // nothing to change.
    EXPECT_EQ(quarvel_mend(lexer), 0) << "no token yet";
    quarvel_token token;
    ASSERT_EQ(quarvel_next(lexer, &token), QUARVEL_TOKEN);
    // The result is the number of zero bytes replaced. The change shows through the pointer the
    // caller already holds, so the token need not be fetched again.
    EXPECT_EQ(quarvel_mend(lexer), 1);
    EXPECT_EQ(std::string(token.bytes, token.length), "<a b>");
    EXPECT_EQ(quarvel_mend(lexer), 0) << "mended once";
    ASSERT_EQ(quarvel_next(lexer, &token), QUARVEL_TOKEN);
    EXPECT_EQ(quarvel_mend(lexer), 2);
    EXPECT_EQ(std::string(token.bytes, token.length), "  ");
    quarvel_close(lexer);
}

// ---- the other sources ----

TEST(StreamSource, ReadsFromWhereTheStreamStandsAndLeavesItOpen) {
    std::FILE* in = temporary_stream();
    std::fputs("skip<p>x", in);
    // Offset 4 is just behind "skip". The seek is also needed because C does not allow reading
    // straight after writing on the same stream without a flush or a repositioning between them.
    std::fseek(in, 4, SEEK_SET);
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_stream(&lexer, in), QUARVEL_OK);
    int end;
    // The extra parentheses keep the commas between the braces from being taken as separators of
    // the macro's arguments.
    EXPECT_EQ(tokens_of(lexer, &end), (std::vector<Tok>{tag("<p>", 1), text("x", 1)}));
    EXPECT_EQ(end, QUARVEL_END);
    quarvel_close(lexer);
    // Writing directly after reading is permitted in C once the read has met the end of the file,
    // so no seek is needed here.
    EXPECT_EQ(std::fputc('!', in), '!') << "the stream is still the caller's and open";
    std::fclose(in);
}

#ifndef _WIN32
TEST(DescriptorSource, ReadsAPipeAndLeavesItOpen) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // Five bytes fit into the pipe's buffer, so the write does not wait for a reader.
    ASSERT_EQ(write(pipe_fds[1], "<b>t\n", 5), 5);
    // A pipe reports its end when no writer is left. With this descriptor open the lexer would
    // wait for more input and the test would hang.
    close(pipe_fds[1]);
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_fd(&lexer, pipe_fds[0]), QUARVEL_OK);
    int end;
    EXPECT_EQ(tokens_of(lexer, &end), (std::vector<Tok>{tag("<b>", 1), text("t\n", 1, L)}));
    EXPECT_EQ(end, QUARVEL_END);
    quarvel_close(lexer);
    // F_GETFD fails with -1 on a number that is not open, and otherwise changes nothing.
    EXPECT_NE(fcntl(pipe_fds[0], F_GETFD), -1) << "the descriptor was closed";
    close(pipe_fds[0]);
}

TEST(DescriptorSource, ADescriptorClosedUnderTheLexerIsAReadError) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    quarvel_lexer* lexer = nullptr;
    // The pipe is empty and its write end still open, so opening must not try to read: that would
    // block. The descriptor is valid at this point, and the failure has to come from quarvel_next.
    ASSERT_EQ(quarvel_open_fd(&lexer, pipe_fds[0]), QUARVEL_OK);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    quarvel_token token;
    EXPECT_EQ(quarvel_next(lexer, &token), QUARVEL_ERROR_READ);
    // A read error stays, just as the normal end does: the second call must not turn into
    // QUARVEL_END.
    EXPECT_EQ(quarvel_next(lexer, &token), QUARVEL_ERROR_READ);
    quarvel_close(lexer);
}
#endif

// A read function that hands out its text in pieces of `piece` bytes, then gives `last`.
struct Feed {
    std::string text;
    // Must not be 0: a count of 0 would be returned in mid-text and read as the end of the input.
    std::size_t piece;
    // 0 for a normal end, a negative number for a failure, or a count larger than was asked for.
    std::ptrdiff_t last;
    std::size_t at = 0;
    // Stays 0 as long as the lexer remembers that the input is over.
    int calls_after_end = 0;
    bool ended = false;
};
std::ptrdiff_t feed(void* context, unsigned char* into, std::size_t most) {
    Feed& f = *static_cast<Feed*>(context);
    // Tested before `ended` is set below, so the call that first reports the end is not counted,
    // but each one after it is.
    if (f.ended) ++f.calls_after_end;
    if (f.at == f.text.size()) {
        f.ended = true;
        return f.last;
    }
    // The smallest of the piece size, the room offered and what is left. The 11 bytes
    // "<p>one</p>\n" in pieces of 3 go out as 3, 3, 3 and 2, and the next call returns `last`.
    const std::size_t count = std::min({f.piece, most, f.text.size() - f.at});
    std::memcpy(into, f.text.data() + f.at, count);
    f.at += count;
    return static_cast<std::ptrdiff_t>(count);
}

struct FeedCase {
    const char* name;
    std::size_t piece;
    std::ptrdiff_t last;  // what the function returns once its text is out
    int want_end;
};
void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }
// Pieces of one byte split every tag across calls, while 1 << 20 exceeds the text, so the piece
// size sets no limit. The last row claims more bytes than any buffer offered; that must be treated
// as a failure, not used as a count.
const FeedCase kFeeds[] = {
    {"pieces_of_one_byte", 1, 0, QUARVEL_END},
    {"one_piece", 1 << 20, 0, QUARVEL_END},
    {"failing_at_the_end", 3, -1, QUARVEL_ERROR_READ},
    {"giving_more_than_asked", 3, std::numeric_limits<std::ptrdiff_t>::max(), QUARVEL_ERROR_READ},
};
class FunctionSource : public ::testing::TestWithParam<FeedCase> {};
TEST_P(FunctionSource, TokensThenTheEndOrTheFailure) {
    // The lexer gets the address of this object as its context, so it has to live until
    // quarvel_close.
    Feed f{"<p>one</p>\n", GetParam().piece, GetParam().last};
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_function(&lexer, feed, &f), QUARVEL_OK);
    int end;
    // The same four tokens are expected in every row: what arrived before a failure is handed out
    // first, including the final line feed, and the error comes after it.
    EXPECT_EQ(tokens_of(lexer, &end),
              (std::vector<Tok>{tag("<p>", 1), text("one", 1), tag("</p>", 1), text("\n", 1, L)}));
    EXPECT_EQ(end, GetParam().want_end);
    quarvel_token token;
    EXPECT_EQ(quarvel_next(lexer, &token), GetParam().want_end) << "the end stays";
    EXPECT_EQ(f.calls_after_end, 0) << "the function was asked again after its end";
    quarvel_close(lexer);
}
INSTANTIATE_TEST_SUITE_P(Table, FunctionSource, ::testing::ValuesIn(kFeeds),
                         [](const auto& c) { return std::string(c.param.name); });

// ---- records ----

quarvel_token make_token(int kind, unsigned flags, const std::string& bytes, quarvel_line_number line = 3) {
    // A token holds just a pointer, so its bytes must outlive this function. Eight strings are
    // used in turn, which keeps the last eight tokens valid; a ninth call overwrites the bytes of
    // the first.
    static std::string keep[8];
    static int next = 0;
    std::string& kept = keep[next++ % 8] = bytes;
    return quarvel_token{kept.c_str(), kept.size(), kind, flags, line};
}

struct RecordCase {
    const char* name;
    int kind;
    unsigned flags;
    std::string bytes;
    // The four terse digits are the kind, then 1 for truncated, for continued and for a final line
    // feed: a comment with T | C | L gives 3111. A token without bytes is 0000 whatever its kind
    // and flags, and verbose shows it as NULL without quotes. Verbose moves the final line feed
    // out of the quotes into +LF. Numbered layouts put the line in front, and the verbose slash is
    // there with or without it.
    std::string terse, verbose, terse_numbered, verbose_numbered;
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }
// The records of the documented examples, worked out by hand; line 3 for the numbered ones.
const RecordCase kRecords[] = {
    {"tag", QUARVEL_TAG, 0, "<p>", "1000:<p>\n", "/Tag: '<p>'\n", "3/1000:<p>\n", "3/Tag: '<p>'\n"},
    {"text_ended_by_a_line_feed", QUARVEL_TEXT, L, "Hello world\n", "2001:Hello world\n",
     "/Txt+LF: 'Hello world'\n", "3/2001:Hello world\n", "3/Txt+LF: 'Hello world'\n"},
    {"a_line_feed_alone", QUARVEL_TEXT, L, "\n", "2001:\n", "/Txt+LF: ''\n", "3/2001:\n", "3/Txt+LF: ''\n"},
    {"comment", QUARVEL_COMMENT, 0, "<!-- note -->", "3000:<!-- note -->\n", "/Cmt: '<!-- note -->'\n",
     "3/3000:<!-- note -->\n", "3/Cmt: '<!-- note -->'\n"},
    {"first_piece_of_a_cut_tag", QUARVEL_TAG, T, "<img src=", "1100:<img src=\n", "/Tag/Trunc: '<img src='\n",
     "3/1100:<img src=\n", "3/Tag/Trunc: '<img src='\n"},
    {"its_continuation", QUARVEL_TAG, C, "x.png>", "1010:x.png>\n", "/Tag/Cont: 'x.png>'\n", "3/1010:x.png>\n",
     "3/Tag/Cont: 'x.png>'\n"},
    {"comment_cut_at_a_line_end", QUARVEL_COMMENT, T | L, "<!-- first\n", "3101:<!-- first\n",
     "/Cmt/Trunc+LF: '<!-- first'\n", "3/3101:<!-- first\n", "3/Cmt/Trunc+LF: '<!-- first'\n"},
    {"comment_middle", QUARVEL_COMMENT, T | C | L, "middle\n", "3111:middle\n", "/Cmt/Trunc/Cont+LF: 'middle'\n",
     "3/3111:middle\n", "3/Cmt/Trunc/Cont+LF: 'middle'\n"},
    {"empty_rest_of_a_cut_text", QUARVEL_TEXT, C, "", "0000:\n", "/Txt/Cont/NULL\n", "3/0000:\n",
     "3/Txt/Cont/NULL\n"},
    {"zero_byte_as_a_blank", QUARVEL_TEXT, 0, std::string("a\0b", 3), "2000:a b\n", "/Txt: 'a b'\n",
     "3/2000:a b\n", "3/Txt: 'a b'\n"},
    {"inner_line_end_blank_in_terse_only", QUARVEL_TAG, 0, "<a\nhref=x>", "1000:<a href=x>\n",
     "/Tag: '<a\nhref=x>'\n", "3/1000:<a href=x>\n", "3/Tag: '<a\nhref=x>'\n"},
    {"the_line_feed_flag_is_read_from_the_bytes", QUARVEL_TEXT, 0, "x\n", "2001:x\n", "/Txt+LF: 'x'\n",
     "3/2001:x\n", "3/Txt+LF: 'x'\n"},
};
class Records : public ::testing::TestWithParam<RecordCase> {};
TEST_P(Records, EachLayout) {
    const RecordCase& c = GetParam();
    const quarvel_token token = make_token(c.kind, c.flags, c.bytes);
    // Indexed by the layout value itself: 0 terse, 1 verbose, 2 terse numbered, 3 verbose
    // numbered. The order must follow the values of the layout bits.
    const std::string* want[4] = {&c.terse, &c.verbose, &c.terse_numbered, &c.verbose_numbered};
    for (unsigned layout : all_layouts) {
        char buffer[QUARVEL_RECORD_MAX];
        const int length = quarvel_record(&token, layout, buffer, sizeof buffer, nullptr);
        // Has to stop the test here, because a negative status cast to a size below would ask for
        // an enormous string.
        ASSERT_GT(length, 0) << quarvel_error_message(length);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), *want[layout]) << "layout " << layout;
        // Exactly its length is enough; one byte less is not, and then nothing is written.
        std::vector<char> exact(static_cast<std::size_t>(length));
        EXPECT_EQ(quarvel_record(&token, layout, exact.data(), exact.size(), nullptr), length);
        // The filler occurs in none of the expected records, so even a partly written record would
        // show. The shortest record, "2001:\n", has 6 bytes, so the size here is at least 5.
        std::string tiny(static_cast<std::size_t>(length - 1), '#');
        EXPECT_EQ(quarvel_record(&token, layout, &tiny[0], tiny.size(), nullptr), QUARVEL_ERROR_BUFFER_TOO_SMALL);
        EXPECT_EQ(tiny, std::string(tiny.size(), '#'));
    }
}
INSTANTIATE_TEST_SUITE_P(Table, Records, ::testing::ValuesIn(kRecords),
                         [](const auto& c) { return std::string(c.param.name); });

struct NotesCase {
    const char* name;
    std::string bytes;
    unsigned layout;
    unsigned want;
};
void PrintTo(const NotesCase& c, std::ostream* os) { *os << c.name; }
// For line ends in the middle, the first one found decides the note: "a\nb\rc\n" reports the LF
// and says nothing of the later CR. A line feed in last place ends the record and does not count,
// so in "\0\r\n" the CR is the inner one. Verbose keeps inner line ends as they are and has
// nothing to report, but zero bytes are replaced, and noted, in both styles.
const NotesCase kNotes[] = {
    {"nothing_to_mend", "<p>\n", QUARVEL_TERSE, 0},
    {"zero_byte_terse", std::string("a\0", 2), QUARVEL_TERSE, QUARVEL_NOTE_ZERO_BYTE},
    {"zero_byte_verbose", std::string("a\0", 2), QUARVEL_VERBOSE, QUARVEL_NOTE_ZERO_BYTE},
    {"inner_lf_first", "a\nb\rc\n", QUARVEL_TERSE, QUARVEL_NOTE_INNER_LF},
    {"inner_cr_first", "a\rb\nc", QUARVEL_TERSE | QUARVEL_NUMBERED, QUARVEL_NOTE_INNER_CR},
    {"inner_line_ends_pass_in_verbose", "a\rb\nc", QUARVEL_VERBOSE, 0},
    {"final_line_feed_is_no_inner_one", "abc\n", QUARVEL_TERSE, 0},
    {"both_kinds", std::string("\0\r\n", 3), QUARVEL_TERSE, QUARVEL_NOTE_ZERO_BYTE | QUARVEL_NOTE_INNER_CR},
};
class Notes : public ::testing::TestWithParam<NotesCase> {};
TEST_P(Notes, TellWhatWasMended) {
    const quarvel_token token = make_token(QUARVEL_TEXT, 0, GetParam().bytes);
    char buffer[QUARVEL_RECORD_MAX];
    // A value no case expects, so a call that fails to store 0 when nothing was mended is caught.
    unsigned notes = 99;
    ASSERT_GT(quarvel_record(&token, GetParam().layout, buffer, sizeof buffer, &notes), 0);
    EXPECT_EQ(notes, GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Table, Notes, ::testing::ValuesIn(kNotes),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(Record, BadArgumentsWriteNothing) {
    // One byte past the longest token allowed. It is declared outside the table because the row
    // keeps a pointer into it.
    const std::string long_bytes(QUARVEL_TOKEN_MAX + 1, 'x');
    struct Bad {
        quarvel_token token;
        unsigned layout;
        std::size_t size;
        int want;
    };
    // One fault per row. The negative line is paired with the numbered layout, where the line
    // would be printed. The 9000 leaves room for the overlong token, so its length and not the
    // buffer must be the cause.
    const Bad bad[] = {
        {{nullptr, 1, QUARVEL_TEXT, 0, 1}, QUARVEL_TERSE, 100, QUARVEL_ERROR_NULL_ARGUMENT},
        {{long_bytes.c_str(), long_bytes.size(), QUARVEL_TEXT, 0, 1}, QUARVEL_TERSE, 9000, QUARVEL_ERROR_BAD_ARGUMENT},
        {{"x", 1, 3, 0, 1}, QUARVEL_TERSE, 100, QUARVEL_ERROR_BAD_ARGUMENT},
        {{"x", 1, QUARVEL_TEXT, 0, -1}, QUARVEL_NUMBERED, 100, QUARVEL_ERROR_BAD_ARGUMENT},
        {{"x", 1, QUARVEL_TEXT, 0, 1}, 8u, 100, QUARVEL_ERROR_BAD_ARGUMENT},
        // every bit that is no layout bit at once, the verbose and numbered ones left out
        {{"x", 1, QUARVEL_TEXT, 0, 1}, ~QUARVEL_LAYOUT_BITS, 100, QUARVEL_ERROR_BAD_ARGUMENT},
        {{"x", 1, QUARVEL_TEXT, 0, 1}, QUARVEL_TERSE, 0, QUARVEL_ERROR_BUFFER_TOO_SMALL},
    };
    for (const Bad& b : bad) {
        // One row claims 9000 bytes for these 200, which works only because the call has to refuse
        // before it writes anything.
        char buffer[200] = "untouched";
        unsigned notes = 77;
        EXPECT_EQ(quarvel_record(&b.token, b.layout, buffer, b.size, &notes), b.want);
        EXPECT_STREQ(buffer, "untouched");
        // The notes are stored on success alone; after an error the caller's variable keeps its
        // value.
        EXPECT_EQ(notes, 77u);
    }
    char buffer[16];
    const quarvel_token token = make_token(QUARVEL_TEXT, 0, "x");
    EXPECT_EQ(quarvel_record(nullptr, QUARVEL_TERSE, buffer, sizeof buffer, nullptr), QUARVEL_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(quarvel_record(&token, QUARVEL_TERSE, nullptr, 16, nullptr), QUARVEL_ERROR_NULL_ARGUMENT);
    // Null bytes are accepted when the length is 0. The record is then "0000:\n", which makes the
    // 6 expected here.
    const quarvel_token empty{nullptr, 0, QUARVEL_TEXT, QUARVEL_CONTINUED, 1};
    EXPECT_EQ(quarvel_record(&empty, QUARVEL_TERSE, buffer, sizeof buffer, nullptr), 6) << "no bytes are needed";
}

TEST(Record, TheLongestFitsTheConstant) {
    const std::string bytes = std::string(QUARVEL_TOKEN_MAX - 1, 'x') + "\n";
    // Everything that lengthens a record at once: all three flags, the largest line number and a
    // token of full length. The names Tag, Txt and Cmt are equally long, so the choice of kind
    // does not matter.
    const quarvel_token token{bytes.c_str(), bytes.size(), QUARVEL_TAG, T | C | L, INT64_MAX};
    char buffer[QUARVEL_RECORD_MAX];
    const int length = quarvel_record(&token, QUARVEL_VERBOSE | QUARVEL_NUMBERED, buffer, sizeof buffer, nullptr);
    ASSERT_GT(length, 0);
    // 40 is 19 digits plus the 21 characters of "/Tag/Trunc/Cont+LF: '".
    EXPECT_EQ(std::string(buffer, 40), "9223372036854775807/Tag/Trunc/Cont+LF: '");
    // After the 40 bytes in front come the x without the line feed, which is shown as +LF instead,
    // then the closing quote and the record's own line feed.
    EXPECT_EQ(length, 19 + 21 + QUARVEL_TOKEN_MAX - 1 + 2);
}

// ---- whole listings ----

TEST(Listing, RecordsAndListingsAreTheProgramsForEveryInputAndLayout) {
    for (const std::string& path : test_inputs()) {
        const std::string input = read_file(path);
        // An unreadable or empty file would make all the listings below empty and equal, and the
        // test would pass without comparing anything.
        ASSERT_FALSE(input.empty()) << path;
        for (unsigned layout : all_layouts) {
            SCOPED_TRACE(path + " layout " + std::to_string(layout));
            int status = 99;
            const std::string listing = listing_of(input, layout, &status);
            EXPECT_EQ(status, QUARVEL_OK);
            EXPECT_EQ(records_of(input, layout), listing);
#ifndef _WIN32
            // The program is given the path rather than the bytes, so its own opening and reading
            // of the file is compared too.
            EXPECT_EQ(program_listing(path, layout), listing);
#endif
        }
    }
}

// Inputs made of the pieces that the reader treats specially, many of them at random: the
// records of the tokens must make the listing in every layout, and the tokens must keep the
// reader's promises (a line feed only last, no CR, a length within the limit, every byte once).
TEST(Listing, RecordsMakeTheListingOfGeneratedInputs) {
    // The zero byte is built by count, since the literal "\0" would convert to an empty string.
    // Two runs of 1500 x in a row pass the two-thirds mark and three pass the length limit, so
    // both kinds of cut can occur.
    const std::string pieces[] = {"<a href=\"x y\">", "text ", "\r\n", "\r", "\n", std::string(1, '\0'),
                                  "<!-- c\n -->", "\"", " ", "\t", "<!--#echo var=\"X\" -->", "<p\nclass=y>",
                                  ">", "<", "--", std::string(1500, 'x')};
    unsigned seed = 11;
    // A linear congruential generator on wrapping unsigned arithmetic with a fixed seed, so each
    // run tests the same inputs and a failing input number can be repeated. The low bits of such a
    // generator repeat quickly, which is why the upper ones are used.
    const auto next_random = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int n = 0; n < 40; ++n) {
        std::string input;
        // From 0 to 399 pieces, so an empty input is possible too.
        const unsigned count = next_random() % 400;
        for (unsigned i = 0; i < count; ++i) input += pieces[next_random() % std::size(pieces)];
        for (unsigned layout : all_layouts) {
            int status = 99;
            const std::string listing = listing_of(input, layout, &status, "-", nullptr);
            ASSERT_EQ(status, QUARVEL_OK);
            ASSERT_EQ(records_of(input, layout), listing) << "input " << n << ", layout " << layout;
        }
        quarvel_lexer* lexer = nullptr;
        ASSERT_EQ(quarvel_open_memory(&lexer, input.data(), input.size()), QUARVEL_OK);
        quarvel_token t;
        std::size_t total = 0;
        // Ends on an error as well as on the end; an error would leave bytes uncounted and show up
        // in the total below.
        while (quarvel_next(lexer, &t) == QUARVEL_TOKEN) {
            const std::string bytes(t.bytes, t.length);
            ASSERT_LE(t.length, std::size_t{QUARVEL_TOKEN_MAX});
            ASSERT_EQ(bytes.find('\r'), std::string::npos);
            const std::size_t lf = bytes.find('\n');
            // Either there is no line feed, or the first one is the last byte; this also rules out
            // a second one.
            ASSERT_TRUE(lf == std::string::npos || lf + 1 == t.length) << "a line feed before the last byte";
            // The flag and the byte must agree in both directions.
            ASSERT_EQ((t.flags & QUARVEL_LINE_FEED) != 0, lf != std::string::npos);
            total += t.length;
        }
        quarvel_close(lexer);
        // Every byte comes back once, but a CR LF pair comes back as one line feed.
        std::size_t pairs = 0;
        // Counted in the finished input, because a "\r" piece followed by a "\n" piece also makes
        // a pair. "\r\r\n" holds one pair: the lone CR becomes a line feed of its own, and 3 bytes
        // come back as 2.
        for (std::size_t at = input.find("\r\n"); at != std::string::npos; at = input.find("\r\n", at + 2)) ++pairs;
        EXPECT_EQ(total, input.size() - pairs) << "input " << n;
    }
}

TEST(Listing, ReportsGoToTheCallersStreamNamingTheInput) {
    std::FILE* messages = temporary_stream();
    int status;
    const std::string input("a\0b\0\n<a\0>", 9);
    EXPECT_EQ(listing_of(input, QUARVEL_NUMBERED, &status, "page.html", messages), "1/2001:a b \n2/1000:<a >\n");
    EXPECT_EQ(status, QUARVEL_OK);
    listing_of(input, QUARVEL_TERSE, &status, nullptr, messages);
    EXPECT_EQ(slurp(messages),
              "ERROR: zero-byte on or near line 1 of page.html\n"
              "ERROR: zero-byte on or near line 1 of -\n");
    std::fclose(messages);
}

TEST(Listing, GoesOnFromWhereTheLexerStands) {
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_memory(&lexer, "<a>b<c>", 7), QUARVEL_OK);
    quarvel_token token;
    ASSERT_EQ(quarvel_next(lexer, &token), QUARVEL_TOKEN);
    std::FILE* out = temporary_stream();
    // The first tag was already taken above, so the listing starts at the text and does not go
    // back to the beginning.
    EXPECT_EQ(quarvel_list(lexer, out, QUARVEL_TERSE, "-", nullptr), QUARVEL_OK);
    EXPECT_EQ(slurp(out), "2000:b\n1000:<c>\n");
    EXPECT_EQ(quarvel_next(lexer, &token), QUARVEL_END);
    // The listing used up the lexer, so no current token is left to mend.
    EXPECT_EQ(quarvel_mend(lexer), 0);
    std::fclose(out);
    quarvel_close(lexer);
}

TEST(Listing, AWriteThatFailsIsAWriteError) {
    // A stream opened for reading refuses every write, which gives a failing output without
    // needing a full disk. The file has to exist, hence the check below.
    std::FILE* read_only = std::fopen(QUARVEL_TEST_DATA "/hello.html", "r");
    ASSERT_NE(read_only, nullptr);
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_memory(&lexer, "<p>", 3), QUARVEL_OK);
    EXPECT_EQ(quarvel_list(lexer, read_only, QUARVEL_TERSE, "-", nullptr), QUARVEL_ERROR_WRITE);
    quarvel_close(lexer);
    std::fclose(read_only);
}

TEST(Listing, AFailingInputIsAReadErrorAfterTheRecordsOfWhatWasRead) {
    // Arrives as "<p" and ">x", then the failure. The x could still have grown when the input
    // broke off, yet it must be listed before the error is returned.
    Feed f{"<p>x", 2, -1};
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_function(&lexer, feed, &f), QUARVEL_OK);
    std::FILE* out = temporary_stream();
    EXPECT_EQ(quarvel_list(lexer, out, QUARVEL_VERBOSE, "-", nullptr), QUARVEL_ERROR_READ);
    EXPECT_EQ(slurp(out), "/Tag: '<p>'\n/Txt: 'x'\n");
    std::fclose(out);
    quarvel_close(lexer);
}

TEST(Listing, IntoADescriptorThatStaysOpen) {
    const std::string input = read_file(QUARVEL_TEST_DATA "/comments.html");
    for (unsigned layout : all_layouts) {
        std::FILE* out = temporary_stream();
#ifdef _WIN32
        const int fd = _fileno(out);
#else
        const int fd = fileno(out);
#endif
        quarvel_lexer* lexer = nullptr;
        ASSERT_EQ(quarvel_open_memory(&lexer, input.data(), input.size()), QUARVEL_OK);
        EXPECT_EQ(quarvel_list_fd(lexer, fd, layout, "-", nullptr), QUARVEL_OK);
        quarvel_close(lexer);
        // The stream and its descriptor share one file position, so this byte lands right behind
        // the listing.
        EXPECT_EQ(std::fputc('!', out), '!') << "the caller's descriptor still works";
        // The "!" in last place shows that the whole listing had reached the descriptor before
        // quarvel_list_fd returned.
        EXPECT_EQ(slurp(out), listing_of(input, layout) + "!") << "layout " << layout;
        std::fclose(out);
    }
}

}  // namespace
