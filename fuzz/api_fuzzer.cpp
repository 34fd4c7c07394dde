// SPDX-License-Identifier: MIT
// api_fuzzer.cpp - the C interface's ways of handing out tokens over arbitrary bytes, each
// checked token by token (bytes, kind, flags, line, offset, column) against the independent
// reference reader (tests/support/reference_reader.h):
//   - quarvel_next with quarvel_position over memory, and over a read function that hands out
//     a few bytes at a time;
//   - quarvel_next_batch over memory, in batches of random sizes, mixed with quarvel_next;
//   - a push lexer fed in random chunks, taken with quarvel_next and batches.
// The fuzz input's own bytes are short of what a push lexer waits for, so the push lexer is
// also fed the input repeated to a few times that, and compared with batches over the same.
// The random sizes come from a generator seeded with a hash of the input, so a saved input
// replays the same way. Under the HTML and XML rules, which the reference does not know,
// quarvel_next over memory is checked against what every rules promise (each input byte in
// one token, in order; lengths, flags and positions that fit the bytes), and every other way
// against it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "quarvel/quarvel.h"
#include "support/reference_reader.h"
#include "program/token_state.h"
#include "program/xml_fgets.h"
#include "tokenizer/xml_file.h"

namespace {

constexpr int token_capacity = QUARVEL_TOKEN_MAX + 1;  // the C interface's token buffer

struct Tok {
    std::string bytes;
    int kind;
    unsigned flags;
    quarvel_line_number line;
    quarvel_offset offset, column;
    bool operator==(const Tok& o) const {
        return bytes == o.bytes && kind == o.kind && flags == o.flags && line == o.line && offset == o.offset &&
               column == o.column;
    }
};

struct Tokens {
    std::vector<Tok> tokens;
    quarvel_offset end_offset = 0, end_column = 1;
};

// A small generator (xorshift), seeded from the input.
class Random {
public:
    explicit Random(const std::uint8_t* data, std::size_t size) {
        std::uint64_t h = 1469598103934665603ull;
        for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
        state_ = h | 1;
    }
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    // Mostly small, now and then large or nothing: where chunks and batches meet tokens.
    std::size_t size(std::size_t large) {
        const std::size_t kind = below(8);
        return kind == 0 ? 0 : kind < 6 ? 1 + below(16) : 1 + below(large);
    }

private:
    std::uint64_t state_;
};

Tokens reference_tokens(const std::uint8_t* data, std::size_t size) {
    Tokens got;
    XML_FILE* file = XML_attach(input_stream(data, size));
    FUZZ_CHECK(file != nullptr, "the reference's source is attached", 0);
    reference_start_positions();
    std::vector<char> buffer(token_capacity);
    for (std::size_t call = 0;; ++call) {
        FUZZ_CHECK(call <= 2 * size + 16, "the reference reaches the end of input", call);
        const int n = reference_fgets(buffer.data(), token_capacity, file);
        const ReferencePosition at = reference_position();
        if (xml_at_eof) {
            got.end_offset = at.offset;
            got.end_column = at.column;
            break;
        }
        const unsigned flags = (xml_truncated ? QUARVEL_TRUNCATED : 0u) | (xml_continued ? QUARVEL_CONTINUED : 0u) |
                               (n > 0 && buffer[static_cast<std::size_t>(n) - 1] == '\n' ? QUARVEL_LINE_FEED : 0u);
        const int kind = xml_is_tag ? QUARVEL_TAG : xml_in_comment ? QUARVEL_COMMENT : QUARVEL_TEXT;
        got.tokens.push_back(
            {std::string(buffer.data(), static_cast<std::size_t>(n)), kind, flags, xml_line, at.offset, at.column});
    }
    XML_release(file);
    return got;
}

Tok from_token(const quarvel_token& t, quarvel_lexer* lexer, std::size_t k) {
    FUZZ_CHECK(t.bytes[t.length] == 0, "a zero byte behind the token's bytes", k);
    Tok tok{std::string(t.bytes, t.length), t.kind, t.flags, t.line, -1, -1};
    FUZZ_CHECK(quarvel_position(lexer, &tok.offset, &tok.column) == QUARVEL_OK, "quarvel_position", k);
    return tok;
}

Tok from_span(const quarvel_span& s) {
    return {std::string(s.bytes, s.length), s.kind, s.flags, s.line, s.offset, s.column};
}

// Takes what the lexer gives until it answers anything but tokens, with batches of random
// sizes or, when `batches` is false or now and then, with quarvel_next; returns that answer.
int take(quarvel_lexer* lexer, Random& random, bool batches, Tokens& got) {
    std::vector<quarvel_span> spans(300);
    for (;;) {
        if (!batches || random.below(4) == 0) {
            quarvel_token t;
            const int status = quarvel_next(lexer, &t);
            if (status != QUARVEL_TOKEN) return status;
            got.tokens.push_back(from_token(t, lexer, got.tokens.size()));
            continue;
        }
        const std::size_t most = 1 + random.below(spans.size());
        const int count = quarvel_next_batch(lexer, spans.data(), most);
        if (count <= 0) return count;
        FUZZ_CHECK(static_cast<std::size_t>(count) <= most, "a batch holds no more than was asked", count);
        for (int i = 0; i < count; ++i) got.tokens.push_back(from_span(spans[static_cast<std::size_t>(i)]));
        quarvel_offset offset = -1, column = -1;
        quarvel_position(lexer, &offset, &column);
        FUZZ_CHECK(offset == got.tokens.back().offset && column == got.tokens.back().column,
                   "after a batch, quarvel_position tells its last token", got.tokens.size());
    }
}

void finish_with_end(quarvel_lexer* lexer, int status, Tokens& got) {
    FUZZ_CHECK(status == QUARVEL_END, "the tokens end with QUARVEL_END", status);
    quarvel_position(lexer, &got.end_offset, &got.end_column);
    quarvel_close(lexer);
}

Tokens by_memory(const std::uint8_t* data, std::size_t size, Random& random, bool batches, int rules) {
    Tokens got;
    quarvel_lexer* lexer = nullptr;
    FUZZ_CHECK(quarvel_open_memory(&lexer, data, size) == QUARVEL_OK, "a lexer over memory", 0);
    FUZZ_CHECK(quarvel_set_rules(lexer, rules) == QUARVEL_OK, "the rules set", rules);
    finish_with_end(lexer, take(lexer, random, batches, got), got);
    return got;
}

struct Trickle {
    const std::uint8_t* data;
    std::size_t size, at;
    Random* random;
};

std::ptrdiff_t read_trickle(void* context, unsigned char* into, std::size_t most) {
    auto& in = *static_cast<Trickle*>(context);
    std::size_t n = 1 + in.random->below(7);
    if (n > most) n = most;
    if (n > in.size - in.at) n = in.size - in.at;
    std::memcpy(into, in.data + in.at, n);
    in.at += n;
    return static_cast<std::ptrdiff_t>(n);
}

Tokens by_read_function(const std::uint8_t* data, std::size_t size, Random& random, int rules) {
    Tokens got;
    Trickle trickle{data, size, 0, &random};
    quarvel_lexer* lexer = nullptr;
    FUZZ_CHECK(quarvel_open_function(&lexer, read_trickle, &trickle) == QUARVEL_OK, "a lexer over a function", 0);
    FUZZ_CHECK(quarvel_set_rules(lexer, rules) == QUARVEL_OK, "the rules set", rules);
    finish_with_end(lexer, take(lexer, random, false, got), got);
    return got;
}

Tokens by_push(const std::uint8_t* data, std::size_t size, Random& random, int rules) {
    Tokens got;
    quarvel_lexer* lexer = nullptr;
    FUZZ_CHECK(quarvel_open_push(&lexer) == QUARVEL_OK, "a push lexer", 0);
    FUZZ_CHECK(quarvel_set_rules(lexer, rules) == QUARVEL_OK, "the rules set", rules);
    const bool batches = random.below(2) == 0;
    std::size_t at = 0;
    while (at < size) {
        std::size_t n = random.size(3 * QUARVEL_PUSH_MARGIN);
        if (n > size - at) n = size - at;
        FUZZ_CHECK(quarvel_feed(lexer, data + at, n) == QUARVEL_OK, "quarvel_feed", at);
        at += n;
        FUZZ_CHECK(take(lexer, random, batches, got) == QUARVEL_MORE, "before the finish, QUARVEL_MORE", at);
        quarvel_offset last_start = -1;
        quarvel_position(lexer, &last_start, nullptr);
        FUZZ_CHECK(static_cast<quarvel_offset>(at) - last_start < QUARVEL_PUSH_MARGIN,
                   "no token held back once the margin is fed", at);
    }
    FUZZ_CHECK(quarvel_finish(lexer) == QUARVEL_OK, "quarvel_finish", at);
    finish_with_end(lexer, take(lexer, random, batches, got), got);
    return got;
}

void expect_same(const Tokens& got, const Tokens& want, const char* what) {
    for (std::size_t k = 0; k < got.tokens.size() && k < want.tokens.size(); ++k) {
        FUZZ_CHECK(got.tokens[k].bytes == want.tokens[k].bytes, what, k);
        FUZZ_CHECK(got.tokens[k].kind == want.tokens[k].kind, what, k);
        FUZZ_CHECK(got.tokens[k].flags == want.tokens[k].flags, what, k);
        FUZZ_CHECK(got.tokens[k].line == want.tokens[k].line, what, k);
        FUZZ_CHECK(got.tokens[k].offset == want.tokens[k].offset, what, k);
        FUZZ_CHECK(got.tokens[k].column == want.tokens[k].column, what, k);
    }
    FUZZ_CHECK(got.tokens.size() == want.tokens.size(), what, got.tokens.size());
    FUZZ_CHECK(got.end_offset == want.end_offset && got.end_column == want.end_column, what, got.tokens.size());
}

// What the tokens of any rules must be over `data`: joined, the input with each CR LF and lone
// CR as one line feed; no longer than the token buffer allows; a line feed flag for a final
// line feed; a text or comment line feed only as the last byte (but in a comment that stands
// for a tag left open, which ends the input); offsets and lines that follow the bytes.
void expect_sound(const Tokens& got, const std::uint8_t* data, std::size_t size) {
    std::string joined;
    quarvel_offset offset = 0;
    quarvel_line_number line = 1;
    for (std::size_t k = 0; k < got.tokens.size(); ++k) {
        const Tok& t = got.tokens[k];
        FUZZ_CHECK(t.bytes.size() <= static_cast<std::size_t>(QUARVEL_TOKEN_MAX), "a token fits the buffer", k);
        FUZZ_CHECK(t.offset == offset && t.line == line, "a token begins where the last one ended", k);
        const bool final_lf = !t.bytes.empty() && t.bytes.back() == '\n';
        FUZZ_CHECK(((t.flags & QUARVEL_LINE_FEED) != 0) == final_lf, "the line feed flag", k);
        const std::size_t inner_lf = t.bytes.find('\n');
        const bool last = k + 1 == got.tokens.size();
        FUZZ_CHECK(t.kind == QUARVEL_TAG || inner_lf == std::string::npos || inner_lf + 1 == t.bytes.size() ||
                       (t.kind == QUARVEL_COMMENT && last),
                   "text and comments end at each line feed", k);
        for (const char c : t.bytes) {
            // Each line feed of a token stands for a CR LF, a lone CR or a LF of the input.
            if (c == '\n' && data[offset] == '\r' && offset + 1 < static_cast<quarvel_offset>(size) &&
                data[offset + 1] == '\n') {
                ++offset;
            }
            if (c == '\n') ++line;
            ++offset;
        }
        joined += t.bytes;
    }
    std::string input;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
        input += data[i] == '\r' ? '\n' : static_cast<char>(data[i]);
    }
    FUZZ_CHECK(joined == input, "every input byte in one token, in order", joined.size());
    FUZZ_CHECK(got.end_offset == static_cast<quarvel_offset>(size), "the end is behind the last byte", size);
}

// The terse listing of `data` under `rules` is one record per token of `tokens`, each on one
// line: the token's bytes with its inner line feeds and its zero bytes as blanks. Nothing is
// reported but a zero byte.
void expect_listed(const std::uint8_t* data, std::size_t size, int rules, const Tokens& tokens) {
    char* records = nullptr;
    char* reports = nullptr;
    std::size_t records_size = 0, reports_size = 0;
    std::FILE* out = open_memstream(&records, &records_size);
    std::FILE* messages = open_memstream(&reports, &reports_size);
    FUZZ_CHECK(out != nullptr && messages != nullptr, "memory streams", 0);
    quarvel_lexer* lexer = nullptr;
    FUZZ_CHECK(quarvel_open_memory(&lexer, data, size) == QUARVEL_OK, "a lexer over memory", 0);
    FUZZ_CHECK(quarvel_set_rules(lexer, rules) == QUARVEL_OK, "the rules set", rules);
    FUZZ_CHECK(quarvel_list(lexer, out, QUARVEL_TERSE, "fuzz", messages) == QUARVEL_OK, "the listing", rules);
    quarvel_close(lexer);
    std::fclose(out);
    std::fclose(messages);
    std::string want;
    for (const Tok& t : tokens.tokens) {
        std::string body = t.bytes;
        if (!body.empty() && body.back() == '\n') body.pop_back();
        for (char& c : body) {
            if (c == '\n' || c == 0) c = ' ';
        }
        want += "0000:" + body + "\n";
    }
    std::string got(records, records_size);
    // The prefixes are the program's, checked by the listing fuzzer; here they are masked.
    for (std::size_t at = 0; at < got.size();) {
        if (got.size() - at >= 5) got.replace(at, 4, "0000");
        const std::size_t end = got.find('\n', at);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    FUZZ_CHECK(got == want, "one record per token, each on one line", rules);
    const bool zero = std::memchr(data, 0, size) != nullptr;
    FUZZ_CHECK(zero ? reports_size > 0 : reports_size == 0, "no report but a zero byte's", rules);
    std::free(records);
    std::free(reports);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Random random(data, size);
    const Tokens want = reference_tokens(data, size);
    expect_same(by_memory(data, size, random, false, QUARVEL_RULES_LISTING), want,
                "quarvel_next over memory is the reference");
    expect_same(by_read_function(data, size, random, QUARVEL_RULES_LISTING), want,
                "quarvel_next over a read function is the reference");
    expect_same(by_memory(data, size, random, true, QUARVEL_RULES_LISTING), want, "batches are the reference");
    expect_same(by_push(data, size, random, QUARVEL_RULES_LISTING), want, "a push lexer is the reference");
    for (const int rules : {QUARVEL_RULES_HTML, QUARVEL_RULES_XML}) {
        const Tokens whole = by_memory(data, size, random, false, rules);
        expect_sound(whole, data, size);
        expect_listed(data, size, rules, whole);
        expect_same(by_read_function(data, size, random, rules), whole, "over a read function, the same tokens");
        expect_same(by_memory(data, size, random, true, rules), whole, "batches, the same tokens");
        expect_same(by_push(data, size, random, rules), whole, "pushed in random chunks, the same tokens");
    }
    if (size == 0) return 0;
    // Longer inputs: the input again and again, and a push lexer fed it in random chunks. Most
    // go a few times past the 8 KB that a push lexer waits for before a token of the general
    // reader; one in eight past twice the margin of the header's promise.
    const std::size_t length = random.below(8) == 0 ? 2 * QUARVEL_PUSH_MARGIN + 1 : 24 * 1024;
    std::vector<std::uint8_t> longer;
    while (longer.size() < length) longer.insert(longer.end(), data, data + size);
    const int rules = static_cast<int>(random.below(3));
    expect_same(by_push(longer.data(), longer.size(), random, rules),
                by_memory(longer.data(), longer.size(), random, true, rules),
                "a push lexer past the margin is quarvel_next over memory");
    return 0;
}
