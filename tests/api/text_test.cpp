// SPDX-License-Identifier: MIT
// The text extractor of the C interface: tables of pages whose text was worked out by hand,
// each read from memory and again through a read function that hands the bytes in chunks of
// every size, and the ways quarvel_text and quarvel_text_fd fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quarvel/quarvel.h"
#include "support/scratch_stream.h"

#ifdef _WIN32
#include <io.h>
// The tests below call the POSIX names, which the Windows runtime spells with a leading
// underscore. The macros come after the includes because they replace the bare words wherever they
// appear, including in a header that declares something called close.
#define dup _dup
#define close _close
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

// The write function for the tests that collect text. `context` must point to a std::string;
// blocks are appended in the order they come, so the split into blocks does not show in the
// result. Returning 0 accepts the block; compare `refuse`, whose 1 ends the extraction with
// QUARVEL_ERROR_WRITE.
int append_to(void* context, const void* bytes, size_t size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(bytes), size);
    return 0;
}

// Extracts from memory in a single call. Without `status` anything but QUARVEL_OK fails the test;
// with it the caller gets the status to judge. The checks are EXPECT and not ASSERT because
// gtest's ASSERT macros return void and cannot stand in a function that returns a string.
std::string text_of(const std::string& page, int* status = nullptr) {
    quarvel_lexer* lexer = nullptr;
    EXPECT_EQ(quarvel_open_memory(&lexer, page.data(), page.size()), QUARVEL_OK);
    std::string text;
    const int got = quarvel_text(lexer, append_to, &text);
    // Closed before the status is looked at, so the lexer is released on both branches.
    quarvel_close(lexer);
    if (status != nullptr) {
        *status = got;
    } else {
        EXPECT_EQ(got, QUARVEL_OK);
    }
    return text;
}

// A read function over a string that hands at most `chunk` bytes at a time.
struct Chunks {
    // Borrowed: the string has to outlive the lexer that reads through this.
    const std::string* bytes;
    size_t chunk;
    // Offset of the next byte to hand out. It never passes the string's size, so the subtraction
    // in read_chunk cannot wrap.
    size_t at = 0;
};
// Hands out the least of what is left, `chunk` and the room the caller offers. A page of 10 bytes
// with chunks of 7 gives 7, then 3, then 0, given room for them; the 0 tells the lexer that the
// input has ended.
ptrdiff_t read_chunk(void* context, unsigned char* into, size_t most) {
    auto& c = *static_cast<Chunks*>(context);
    size_t n = c.bytes->size() - c.at;
    if (n > c.chunk) n = c.chunk;
    if (n > most) n = most;
    std::memcpy(into, c.bytes->data() + c.at, n);
    c.at += n;
    return static_cast<ptrdiff_t>(n);
}

// The same extraction as text_of, through read_chunk. `chunks` is a local that the lexer keeps
// reading from, so quarvel_close has to come before the return.
std::string text_in_chunks(const std::string& page, size_t chunk) {
    Chunks chunks{&page, chunk};
    quarvel_lexer* lexer = nullptr;
    EXPECT_EQ(quarvel_open_function(&lexer, read_chunk, &chunks), QUARVEL_OK);
    std::string text;
    EXPECT_EQ(quarvel_text(lexer, append_to, &text), QUARVEL_OK);
    quarvel_close(lexer);
    return text;
}

struct TextCase {
    // Becomes part of the gtest name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // A std::string and not a char pointer, so that a page can hold a zero byte when it is built
    // with an explicit length.
    std::string page;
    std::string text;
};

// Expected texts end with a line feed, except those of pages without visible text, which are
// empty. Breaks between two pieces of text merge and do not add up: in nested_blocks_one_break
// three block tags stand between a and b, yet one line feed comes out. Where a hex escape is
// followed by a letter that is also a hex digit, as in nbsp_joins_words, the literal is split, or
// the b would be read as part of the escape.
const TextCase kCases[] = {
    // Inline against block.
    {"inline_elements_join_words", "a<b>b</b>c", "abc\n"},
    {"inline_between_words", "<span>one</span> <a href=x>two</a>", "one two\n"},
    {"block_parts_words", "a<div>b</div>c", "a\nb\nc\n"},
    {"nested_blocks_one_break", "<div><div>a</div></div><section>b</section>", "a\nb\n"},
    {"paragraphs_blank_line", "<p>one</p><p>two</p>", "one\n\ntwo\n"},
    {"heading_blank_line", "<h1>Title</h1>text", "Title\n\ntext\n"},
    {"never_two_blank_lines", "<p>a</p><h2></h2><p></p><ul></ul><p>b</p>", "a\n\nb\n"},
    {"list_items_lines", "<ul><li>one<li>two</ul>after", "one\ntwo\n\nafter\n"},
    {"nested_list_no_blank", "<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>", "a\nb\nc\n"},
    {"definition_list", "<dl><dt>term<dd>meaning</dl>x", "term\nmeaning\n\nx\n"},
    {"options_lines", "<select><option>a<option>b</select>", "a\nb\n"},
    {"upper_case_names", "a<DIV>b</Div>c", "a\nb\nc\n"},
    // Hidden elements.
    {"title_hidden", "a<title>T</title>b", "ab\n"},
    {"script_hidden", "a<script>var p = '<p>';</script>b", "ab\n"},
    {"style_hidden", "a<style>p { color: red }</style>b", "ab\n"},
    {"noscript_hidden", "a<noscript><p>enable scripts</p></noscript>b", "ab\n"},
    {"iframe_hidden", "a<iframe src=x>fallback</iframe>b", "ab\n"},
    {"noembed_hidden", "a<noembed>x</noembed>b", "ab\n"},
    {"noframes_hidden", "a<noframes>x</noframes>b", "ab\n"},
    {"template_hidden", "a<template><div>x</div></template>b", "ab\n"},
    {"nested_templates", "a<template>t<template>u</template>v</template>b", "ab\n"},
    {"script_in_template", "<template><script>'</template>'</script>x</template>y", "y\n"},
    {"comment_hidden", "a<!-- c -->b<!---->c", "abc\n"},
    {"doctype_and_bogus_hidden", "<!DOCTYPE html><?xml x?>a</ b>c", "ac\n"},
    {"script_end_tag_case_blind", "<SCRIPT>x</SCRIPT >y", "y\n"},
    {"script_ends_only_at_its_name", "<script>a</scripts>b</script>c", "c\n"},
    {"hidden_attribute_values", "<a title=\"hidden &amp;\">x</a>", "x\n"},
    // References in text.
    {"named_references", "&amp;&lt;&gt;&quot;&#39;", "&<>\"'\n"},
    {"legacy_name_without_semicolon", "&copy 2024 &ampx", "\xC2\xA9 2024 &x\n"},
    {"legacy_name_before_letters", "&notit; &notin;", "\xC2\xACit; \xE2\x88\x89\n"},
    {"numeric_references", "&#x41;&#66;&#x20AC;", "AB\xE2\x82\xAC\n"},
    {"numeric_references_mended", "&#0;&#x80;&#xD800;&#x110000;",
     "\xEF\xBF\xBD\xE2\x82\xAC\xEF\xBF\xBD\xEF\xBF\xBD\n"},
    {"not_references", "&unknown; & &#; &#x;", "&unknown; & &#; &#x;\n"},
    {"nbsp_joins_words", "a&nbsp;b", "a\xC2\xA0" "b\n"},
    {"decoded_line_feeds_collapse", "a&#10;&#10;b", "a b\n"},
    {"reference_ended_by_tag", "&amp<b>x</b>", "&x\n"},
    // Whitespace.
    {"whitespace_collapses", "  a \t\n b  \r\n  c\f ", "a b c\n"},
    {"zero_bytes_dropped", std::string("a\0b", 3), "ab\n"},
    {"pre_keeps_whitespace", "<pre>\n  a  b\n\n c</pre>d", "  a  b\n\n c\nd\n"},
    {"pre_second_line_feed_kept", "a<pre>\n\nx</pre>", "a\n\nx\n"},
    {"pre_first_line_feed_only_right_after", "a<pre><b>\n</b>x</pre>", "a\n\nx\n"},
    {"pre_decodes_references", "<pre>a&lt;b</pre>", "a<b\n"},
    {"listing_keeps_whitespace", "<listing>x  y</listing>", "x  y\n"},
    {"textarea_raw_and_decoded", "<textarea>\n a <b>&amp;</textarea>x", " a <b>&\nx\n"},
    {"xmp_raw_not_decoded", "<xmp>&amp; <b></xmp>", "&amp; <b>\n"},
    {"plaintext_to_the_end", "<plaintext>a <b> &amp;</plaintext>\n", "a <b> &amp;</plaintext>\n"},
    // Tables.
    {"rows_and_cells", "<table><tr><td>a</td><td>b</td></tr><tr><th>c<th>d</table>e", "a\tb\nc\td\ne\n"},
    {"cells_without_row", "<table><td>a<td> b </td></table>", "a\tb\n"},
    {"empty_first_cell", "<table><tr><td></td><td>b</td></tr></table>", "b\n"},
    {"caption_line", "<table><caption>Cap</caption><tr><td>a</table>", "Cap\na\n"},
    {"table_in_cell", "<table><tr><td>a<table><tr><td>x<td>y</table></td><td>b</table>", "a\nx\ty\nb\n"},
    {"rows_after_inner_table_keep_cells", "<table><tr><td><table><td>x</table>y<td>z</table>", "x\ny\tz\n"},
    // Line breaks.
    {"br_breaks", "a<br>b", "a\nb\n"},
    {"two_br_blank_line", "a<br><br>b", "a\n\nb\n"},
    {"three_br_one_blank_line", "a<br><br><br/>b", "a\n\nb\n"},
    {"end_br_is_br", "a</br>b", "a\nb\n"},
    {"br_at_start_nothing", "<br>a", "a\n"},
    // Elements left open.
    {"unclosed_p_ends_at_block", "<p>one<div>two</div>", "one\n\ntwo\n"},
    {"unclosed_p_ends_at_p", "<p>a<p>b", "a\n\nb\n"},
    {"unclosed_p_ends_at_li", "<p>a<ul><li>b</ul>", "a\n\nb\n"},
    {"p_goes_on_over_inline", "<p>a<span>b</span>c", "abc\n"},
    {"stray_end_p", "a</p>b", "a\n\nb\n"},
    {"unclosed_script_to_the_end", "a<script>b<p>c</p>", "a\n"},
    {"unclosed_title_to_the_end", "a<title>b", "a\n"},
    {"unclosed_template_to_the_end", "a<template><p>b", "a\n"},
    // Pages without a body.
    {"no_body", "<html><head><title>T</title></head>Hello <b>world</b>", "Hello world\n"},
    {"text_only", "Just text", "Just text\n"},
    {"empty_page", "", ""},
    {"whitespace_page", "  \n \r\n", ""},
    {"head_only", "<head><style>p{}</style><script>x</script></head>", ""},
    {"whole_page", "<!DOCTYPE html>\n<html>\n<head><title>T</title></head>\n<body>\n<p>x</p>\n</body>\n</html>\n",
     "x\n"},
    // A '<' that begins no tag is text.
    {"lt_before_blank_is_text", "a < b", "a < b\n"},
    {"lt_before_digit_is_text", "1<2", "1<2\n"},
    {"lt_gt_is_text", "a<>b", "a<>b\n"},
};

// Carries no state; it only ties the table to the two tests below, so a new row in kCases is
// checked from memory and in chunks without further code.
class Text : public ::testing::TestWithParam<TextCase> {};

TEST_P(Text, WorkedOutByHand) {
    EXPECT_EQ(text_of(GetParam().page), GetParam().text);
}

TEST_P(Text, SameInAnyChunks) {
    // A chunk of 1 puts a read boundary between every two bytes, thus inside tag names, references
    // and UTF-8 sequences; the other sizes move the boundaries to different places.
    for (size_t chunk : {1, 2, 3, 7, 64}) {
        EXPECT_EQ(text_in_chunks(GetParam().page, chunk), GetParam().text) << "chunks of " << chunk;
    }
}

// The lambda names each instance after its row; without it gtest would number them, and a failure
// would not tell which page it was.
INSTANTIATE_TEST_SUITE_P(Table, Text, ::testing::ValuesIn(kCases),
                         [](const auto& c) { return std::string(c.param.name); });

// Long pieces of text: a reference cut where a token is cut for its length, and a tag that
// is cut into several tokens.
TEST(TextLong, ReferenceCutWithItsToken) {
    // '&amp;' takes five bytes. After 4091 x's it fills offsets 4091 to 4095 and ends right at
    // 4096; after 4090 it ends one byte sooner; from 4092 to 4095 it straddles that offset, split
    // as '&amp' and ';' first and as '&' and 'amp;' last.
    for (size_t before : {4090, 4091, 4092, 4093, 4094, 4095}) {
        const std::string x(before, 'x');
        EXPECT_EQ(text_of(x + "&amp;y"), x + "&y\n") << before;
        // Without its semicolon the reference is ended by the blank, which is text and must
        // remain.
        EXPECT_EQ(text_of(x + "&amp y"), x + "& y\n") << before;
    }
}

TEST(TextLong, LongTagsHideAllTheirBytes) {
    const std::string value(10000, 'v');
    // Were a later token of a cut tag taken for text, v's would show up. The span must still count
    // as inline, joining a and b, and the div as a block, starting a new line, with its value
    // quoted in one and bare in the other.
    EXPECT_EQ(text_of("a<span title=\"" + value + "\">b</span><div class=" + value + ">c"), "ab\nc\n");
    // The script's content must stay hidden even though its start tag came in pieces.
    EXPECT_EQ(text_of("<script src=" + value + ">x</script>y"), "y\n");
}

// A word cut into several tokens must come out whole, with no blank or line break at the cuts. The
// outer blanks of the first page vanish, while the line feed inside pre is kept.
TEST(TextLong, LongWordsAndPreformattedLines) {
    const std::string word(100000, 'w');
    EXPECT_EQ(text_of(" " + word + " " + word + " "), word + " " + word + "\n");
    EXPECT_EQ(text_of("<pre>" + word + "\n" + word + "</pre>"), word + "\n" + word + "\n");
}

// Text without markup is its words, zero bytes dropped, joined by single blanks: checked on
// pseudo-random runs of words and whitespace long enough for every way the bytes are taken
// (sixteen or eight at a time, or one by one), with a control byte, an '&' that begins no
// reference and U+00A0 among the word bytes.
TEST(TextLong, CollapsingMatchesTheWordsJoined) {
    // The blank is listed twice to make it twice as likely as the other pieces. The zero byte
    // needs the counted constructor, since a literal would give an empty string.
    const std::string pieces[] = {"a", "bb", "wordword", "sixteen-bytes-xx", " ", " ", "  ", "\t", "\n",
                                  "\r\n", "\f", "&b", std::string(1, '\0'), "\x01", "\xC2\xA0"};
    // A fixed seed gives the same pages on each run, so the round number in a failure is enough to
    // repeat it.
    std::uint64_t state = 12345;
    for (int round = 0; round < 200; ++round) {
        std::string page;
        // Pages of 1 to 60 pieces, so short ones are covered as well as long ones.
        const int count = 1 + round % 60;
        for (int i = 0; i < count; ++i) {
            // A linear congruential step; the unsigned product wraps, which is intended. The low
            // bits of such a generator repeat after short periods, hence the shift before the
            // remainder.
            state = state * 6364136223846793005u + 1442695040888963407u;
            const size_t which = static_cast<size_t>(state >> 33) % (sizeof pieces / sizeof pieces[0]);
            page += pieces[which];
        }
        // The expected text is built by a plain byte loop, independent of the library, to compare
        // against.
        std::string want;
        std::string word;
        // The added blank ends the last word, so nothing has to be flushed after the loop. The two
        // bytes of U+00A0 are not in the list of whitespace and stay inside their word.
        for (char c : page + " ") {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                if (!word.empty()) want += (want.empty() ? "" : " ") + word;
                // A zero byte reaches neither branch: it is dropped without ending the word, so a,
                // zero, b gives "ab".
                word.clear();
            } else if (c != 0) {
                word += c;
            }
        }
        // A page of nothing but whitespace and zero bytes gives no text at all, not a lone line
        // feed.
        if (!want.empty()) want += "\n";
        EXPECT_EQ(text_of(page), want) << "round " << round;
    }
}

// Each level has a cell with its number and a second cell holding only the next table. That table
// begins on a new line, so no tab follows the number: the text starts "0\n1\n2\n". The end tags at
// the end add nothing.
TEST(TextLong, TablesNestedPastTheStackKeepTheirCells) {
    std::string page;
    for (int i = 0; i < 100; ++i) page += "<table><tr><td>" + std::to_string(i) + "<td>";
    for (int i = 0; i < 100; ++i) page += "</table>";
    std::string want;
    for (int i = 0; i < 100; ++i) want += std::to_string(i) + "\n";
    EXPECT_EQ(text_of(page), want);
}

// The errors.
int refuse(void*, const void*, size_t) { return 1; }

TEST(TextErrors, NullArguments) {
    std::string text;
    EXPECT_EQ(quarvel_text(nullptr, append_to, &text), QUARVEL_ERROR_NULL_ARGUMENT);
    // Descriptor 1 is standard output, so the null lexer is what the call is refused for.
    EXPECT_EQ(quarvel_text_fd(nullptr, 1), QUARVEL_ERROR_NULL_ARGUMENT);
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_memory(&lexer, "a", 1), QUARVEL_OK);
    // A null write function is refused even with a good lexer. A null context is not an error, as
    // WriteRefused passes one.
    EXPECT_EQ(quarvel_text(lexer, nullptr, &text), QUARVEL_ERROR_NULL_ARGUMENT);
    quarvel_close(lexer);
}

// The input is fed and finished, so the refusal is not for want of bytes but for the kind of
// lexer. It must come before anything is written.
TEST(TextErrors, PushLexerRefused) {
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_push(&lexer), QUARVEL_OK);
    ASSERT_EQ(quarvel_feed(lexer, "<p>a", 4), QUARVEL_OK);
    ASSERT_EQ(quarvel_finish(lexer), QUARVEL_OK);
    std::string text;
    EXPECT_EQ(quarvel_text(lexer, append_to, &text), QUARVEL_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(text, "");
    quarvel_close(lexer);
}

// Differs from the next test by one call: no quarvel_set_rules before the token is taken. The call
// is then refused with nothing written, not carried on from the middle of the page.
TEST(TextErrors, TokenReadUnderOtherRulesRefused) {
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_memory(&lexer, "<p>a<p>b", 8), QUARVEL_OK);
    quarvel_token token;
    ASSERT_EQ(quarvel_next(lexer, &token), QUARVEL_TOKEN);
    std::string text;
    EXPECT_EQ(quarvel_text(lexer, append_to, &text), QUARVEL_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(text, "");
    quarvel_close(lexer);
}

TEST(TextErrors, TokensTakenUnderTheHtmlRulesGoOn) {
    quarvel_lexer* lexer = nullptr;
    const std::string page = "<p>a<p>b";
    ASSERT_EQ(quarvel_open_memory(&lexer, page.data(), page.size()), QUARVEL_OK);
    // Has to come before quarvel_next, since it is the rules the token was read under that decide
    // whether quarvel_text goes on.
    ASSERT_EQ(quarvel_set_rules(lexer, QUARVEL_RULES_HTML), QUARVEL_OK);
    quarvel_token token;
    ASSERT_EQ(quarvel_next(lexer, &token), QUARVEL_TOKEN);  // "<p>", read ahead with the rest
    std::string text;
    EXPECT_EQ(quarvel_text(lexer, append_to, &text), QUARVEL_OK);
    EXPECT_EQ(text, "a\n\nb\n");
    quarvel_close(lexer);
}

TEST(TextErrors, WriteRefused) {
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_memory(&lexer, "text", 4), QUARVEL_OK);
    // `refuse` returns 1, so a positive value counts as a refusal, not only a negative one.
    EXPECT_EQ(quarvel_text(lexer, refuse, nullptr), QUARVEL_ERROR_WRITE);
    quarvel_close(lexer);
}

// Hands out its page on the first call and fails on each later one, so the lexer never sees a 0
// for the end of input. `context` points to the caller's count of calls.
ptrdiff_t fail_after_some(void* context, unsigned char* into, size_t most) {
    auto& calls = *static_cast<int*>(context);
    if (calls++ > 0) return -1;
    const char page[] = "<p>kept</p><p>cut";
    // The array includes the literal's closing zero, which is not part of the page.
    const size_t n = sizeof page - 1 < most ? sizeof page - 1 : most;
    std::memcpy(into, page, n);
    return static_cast<ptrdiff_t>(n);
}

TEST(TextErrors, ReadFailureAfterTheTextRead) {
    int calls = 0;
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_function(&lexer, fail_after_some, &calls), QUARVEL_OK);
    std::string text;
    EXPECT_EQ(quarvel_text(lexer, append_to, &text), QUARVEL_ERROR_READ);
    // A failed read does not lose what came before it: the paragraph left open is still written,
    // with its final line feed, and only then is the error returned.
    EXPECT_EQ(text, "kept\n\ncut\n");
    quarvel_close(lexer);
}

TEST(TextFd, WritesTheSameBytes) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    quarvel_lexer* lexer = nullptr;
    const std::string page = "<h1>Head</h1><p>a &amp; b</p>";
    ASSERT_EQ(quarvel_open_memory(&lexer, page.data(), page.size()), QUARVEL_OK);
    // The bytes go to the descriptor beneath `out`, past the stream's buffer. The test itself
    // never writes through `out`, so there is nothing buffered to mix with them.
    EXPECT_EQ(quarvel_text_fd(lexer, fileno(out)), QUARVEL_OK);
    quarvel_close(lexer);
    EXPECT_EQ(slurp(out), "Head\n\na & b\n");
    std::fclose(out);
}

TEST(TextFd, FromAStreamAndADescriptor) {
    std::FILE* in = std::tmpfile();
    ASSERT_NE(in, nullptr);
    const std::string page = "<ul><li>one<li>two &lt;3</ul>";
    ASSERT_EQ(std::fwrite(page.data(), 1, page.size(), in), page.size());
    for (bool stream : {true, false}) {
        // On the first pass this also flushes what fwrite buffered, without which the lexer could
        // find the file empty. On the second it goes back to the start after the first pass has
        // read to the end.
        std::rewind(in);
        quarvel_lexer* lexer = nullptr;
        ASSERT_EQ(stream ? quarvel_open_stream(&lexer, in) : quarvel_open_fd(&lexer, fileno(in)), QUARVEL_OK);
        std::string text;
        EXPECT_EQ(quarvel_text(lexer, append_to, &text), QUARVEL_OK);
        EXPECT_EQ(text, "one\ntwo <3\n") << (stream ? "stream" : "descriptor");
        quarvel_close(lexer);
    }
    std::fclose(in);
}

TEST(TextFd, BadDescriptors) {
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_memory(&lexer, "a", 1), QUARVEL_OK);
    EXPECT_EQ(quarvel_text_fd(lexer, -1), QUARVEL_ERROR_BAD_DESCRIPTOR);
    std::FILE* in = std::tmpfile();
    ASSERT_NE(in, nullptr);
    // Makes a number that was a real descriptor and is now closed, a different case from -1. The
    // copy is taken while the stream is still open, as fileno needs it, and nothing may open a
    // file between the close and the call below, or the number could be in use again.
    const int fd = dup(fileno(in));
    std::fclose(in);
    close(fd);
    // The same lexer as for -1: the first refusal leaves it usable for another call.
    EXPECT_EQ(quarvel_text_fd(lexer, fd), QUARVEL_ERROR_BAD_DESCRIPTOR);
    quarvel_close(lexer);
}

}  // namespace
