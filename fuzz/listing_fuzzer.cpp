// SPDX-License-Identifier: MIT
// listing_fuzzer.cpp - the whole token loop of a listing (list_tokens with the real reader)
// over arbitrary bytes, in all four layouts: terse or verbose, numbered or not.
//
// Each listing is read back record by record and must match, token for token, what the
// reader returns for the same bytes at the listing's capacity: every record one line, a
// valid prefix, the flags, the line number, and the token's bytes with zero bytes as
// blanks. The terse records joined must give back the input. Standard error may hold only
// the one report of the first zero byte.
//
// Standard error is caught by pointing the C library's `stderr` at a memory stream for the
// length of a listing, which the GNU C library allows; the sanitizers write their reports
// to descriptor 2 directly and are not affected.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/settings.h"
#include "fuzz/fuzz_check.h"
#include "program/list_file.h"
#include "program/token_state.h"
#include "program/xml_fgets.h"
#include "tokenizer/xml_file.h"

namespace {

constexpr int listing_capacity = 4096;  // the token buffer of list_tokens
const char input_name[] = "fuzz.html";

struct Token {
    std::string bytes;  // zero bytes already blanks, as the listing shows them
    char kind;          // '1' tag, '2' text, '3' comment
    bool truncated, continued;
    std::int64_t line;
};

std::vector<Token> reader_tokens(const std::uint8_t* data, std::size_t size) {
    std::vector<Token> tokens;
    XML_FILE* file = XML_attach(input_stream(data, size));
    std::vector<char> buffer(listing_capacity);
    for (std::size_t call = 0; call <= 2 * size + 16; ++call) {
        const int n = XML_fgets(buffer.data(), listing_capacity, file);
        if (xml_at_eof) break;
        std::string bytes(buffer.data(), static_cast<std::size_t>(n));
        for (char& c : bytes) c = c == 0 ? ' ' : c;
        tokens.push_back({bytes, xml_is_tag ? '1' : xml_in_comment ? '3' : '2', xml_truncated != 0,
                          xml_continued != 0, xml_line});
    }
    FUZZ_CHECK(xml_at_eof, "the reader reaches the end of input", tokens.size());
    XML_release(file);
    return tokens;
}

struct Listing {
    std::string out, err;
    ListingEnd end;
};

std::string take(char* bytes, std::size_t size) {
    std::string s(bytes, size);
    std::free(bytes);
    return s;
}

// `read_size`, when not 0, is the most one read of the input takes: small reads make every
// token boundary meet the edge of the bytes the listing's bulk path has at hand.
Listing list(const std::uint8_t* data, std::size_t size, bool verbose_layout, bool numbered,
             std::size_t read_size = 0) {
    verbose = verbose_layout;
    number_lines = numbered;
    debug_level = 0;
    char *out_bytes = nullptr, *err_bytes = nullptr;
    std::size_t out_size = 0, err_size = 0;
    std::FILE* out = open_memstream(&out_bytes, &out_size);
    std::FILE* err = open_memstream(&err_bytes, &err_size);
    FUZZ_CHECK(out != nullptr && err != nullptr, "memory streams for the listing", 0);
    XML_FILE* source = XML_attach(input_stream(data, size));
    FUZZ_CHECK(source != nullptr, "the source is attached", 0);
    if (read_size != 0) source->input.read_most = read_size;
    std::FILE* const real_stderr = stderr;
    stderr = err;
    const ListingEnd end = list_tokens(source, out, input_name);
    stderr = real_stderr;
    XML_release(source);
    std::fclose(out);
    std::fclose(err);
    verbose = number_lines = 0;
    return {take(out_bytes, out_size), take(err_bytes, err_size), end};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Takes the line number in front of a record; a number is there exactly when numbered.
std::size_t line_number(const std::string& rec, bool numbered, std::int64_t want, std::size_t k) {
    std::size_t i = 0;
    std::int64_t value = 0;
    while (numbered && i < rec.size() && is_digit(rec[i]) && i < 19) value = value * 10 + (rec[i++] - '0');
    if (numbered) {
        FUZZ_CHECK(i > 0, "a numbered record starts with digits", k);
        FUZZ_CHECK(value == want, "the line number is the line the token began on", k);
    }
    return i;
}

// "digits/" then "abcd:" then the token: the terse record of `tok`.
void check_terse(const std::string& rec, bool numbered, const Token& tok, std::size_t k, std::string& joined) {
    std::size_t i = line_number(rec, numbered, tok.line, k);
    if (numbered) FUZZ_CHECK(i < rec.size() && rec[i++] == '/', "a slash after the line number", k);
    FUZZ_CHECK(rec.size() - i >= 5, "a terse record has its five-character prefix", k);
    const char* p = rec.data() + i;
    FUZZ_CHECK(p[0] >= '0' && p[0] <= '3' && (p[1] == '0' || p[1] == '1') &&
                   (p[2] == '0' || p[2] == '1') && (p[3] == '0' || p[3] == '1') && p[4] == ':',
               "a valid \"abcd:\" prefix", k);
    FUZZ_CHECK(p[0] != '0' || std::memcmp(p, "0000:", 5) == 0, "an empty token is 0000:", k);
    std::string bytes = rec.substr(i + 5);
    if (p[3] == '1') bytes += '\n';
    FUZZ_CHECK(bytes == tok.bytes, "the record holds the token's bytes", k);
    if (!tok.bytes.empty()) {
        FUZZ_CHECK(p[0] == tok.kind, "the record's kind is the token's", k);
        FUZZ_CHECK((p[1] == '1') == tok.truncated && (p[2] == '1') == tok.continued, "the record's flags", k);
        FUZZ_CHECK((p[3] == '1') == (tok.bytes.back() == '\n'), "d tells a removed line feed", k);
    } else {
        FUZZ_CHECK(p[0] == '0', "an empty token has the prefix 0000:", k);
    }
    joined += bytes;
}

bool skip(const std::string& rec, std::size_t& i, const char* word) {
    const std::size_t n = std::strlen(word);
    if (rec.compare(i, n, word) != 0) return false;
    i += n;
    return true;
}

// "digits" then "/Kind[/Trunc][/Cont]" then "/NULL" or "[+LF]: 'token'": the verbose record.
void check_verbose(const std::string& rec, bool numbered, const Token& tok, std::size_t k) {
    std::size_t i = line_number(rec, numbered, tok.line, k);
    const char* kind = tok.kind == '1' ? "/Tag" : tok.kind == '3' ? "/Cmt" : "/Txt";
    FUZZ_CHECK(skip(rec, i, kind), "the verbose record names the token's kind", k);
    FUZZ_CHECK(skip(rec, i, "/Trunc") == tok.truncated, "/Trunc exactly for a cut token", k);
    FUZZ_CHECK(skip(rec, i, "/Cont") == tok.continued, "/Cont exactly for a continued token", k);
    if (tok.bytes.empty()) {
        FUZZ_CHECK(rec.compare(i, std::string::npos, "/NULL") == 0, "an empty token ends in /NULL", k);
        return;
    }
    const bool lf = tok.bytes.back() == '\n';
    FUZZ_CHECK(skip(rec, i, "+LF") == lf, "+LF exactly for a token that ends in a line feed", k);
    FUZZ_CHECK(skip(rec, i, ": '") && rec.size() > i && rec.back() == '\'', "the token between quotes", k);
    FUZZ_CHECK(rec.compare(i, rec.size() - 1 - i, tok.bytes, 0, tok.bytes.size() - (lf ? 1 : 0)) == 0 &&
                   rec.size() - 1 - i == tok.bytes.size() - (lf ? 1 : 0),
               "the verbose record holds the token's bytes", k);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<Token> tokens = reader_tokens(data, size);
    const std::string want = with_line_feeds(data, size);
    const void* zero = std::memchr(want.data(), 0, want.size());
    std::string want_err;
    if (zero != nullptr) {
        // Reported once, with the line of the token that holds the first zero byte.
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(zero) - want.data());
        std::size_t offset = 0;
        std::int64_t line = 0;
        for (const Token& tok : tokens) {
            if (offset + tok.bytes.size() > at) {
                line = tok.line;
                break;
            }
            offset += tok.bytes.size();
        }
        want_err = "ERROR: zero-byte on or near line " + std::to_string(line) + " of " + input_name + "\n";
    }

    for (int layout = 0; layout < 4; ++layout) {
        const bool verbose_layout = layout & 1, numbered = layout & 2;
        const Listing got = list(data, size, verbose_layout, numbered);
        FUZZ_CHECK(got.end == ListingEnd::complete, "the listing completes", layout);
        FUZZ_CHECK(got.err == want_err, "standard error holds only the zero-byte report", layout);
        FUZZ_CHECK(got.out.empty() || got.out.back() == '\n', "the listing ends with a whole record", layout);
        const Listing in_small_reads = list(data, size, verbose_layout, numbered, 1 + size % 5);
        FUZZ_CHECK(in_small_reads.out == got.out && in_small_reads.err == got.err,
                   "the same listing whatever the sizes of the reads", layout);
        std::size_t k = 0, start = 0;
        std::string joined;
        while (start < got.out.size()) {
            const std::size_t end = got.out.find('\n', start);
            FUZZ_CHECK(k < tokens.size(), "one record per token, no more", k);
            const std::string rec = got.out.substr(start, end - start);
            if (verbose_layout) check_verbose(rec, numbered, tokens[k], k);
            else check_terse(rec, numbered, tokens[k], k, joined);
            start = end + 1;
            ++k;
        }
        FUZZ_CHECK(k == tokens.size(), "one record per token, no fewer", k);
        if (verbose_layout) continue;
        // The terse records give back the input: its line ends as line feeds, zero bytes as
        // blanks, and line feeds inside tags possibly as blanks.
        FUZZ_CHECK(joined.size() == want.size(), "the terse records are as long as the input", joined.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            const char w = want[i] == 0 ? ' ' : want[i];
            FUZZ_CHECK(joined[i] == w || (w == '\n' && joined[i] == ' '), "the terse records give back the input", i);
        }
    }
    return 0;
}
