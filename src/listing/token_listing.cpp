// SPDX-License-Identifier: MIT
#include "listing/token_listing.h"

#include "listing/bulk_listing.h"
#include "listing/token_loop.h"

namespace token_loop_detail {

int bounded_length(const char* bytes, int most) {
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(most));
    return zero ? static_cast<int>(static_cast<const char*>(zero) - bytes) : most;
}

// Where the first zero byte, CR or LF of token[0..end) stands, or end if it holds none. The
// reader never returns a CR or an inner LF and zero bytes are rare, so this is the one scan
// most records cost. It reads the token buffer in whole 16-byte blocks, which may reach past
// `end` but never past the buffer (`end` < listing_token_capacity, a multiple of 16).
int first_byte_to_repair(const char* token, int end) {
#if QUARVEL_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (int i = 0; i < end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(token + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, lf)),
                                         _mm_cmpeq_epi8(v, cr));
        if (const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hit))) {
            const int at = i + __builtin_ctz(m);
            return at < end ? at : end;  // one past the token does not count
        }
    }
    return end;
#else
    for (int i = 0; i < end; ++i) {
        const char c = token[i];
        if (c == 0 || c == '\n' || c == '\r') return i;
    }
    return end;
#endif
}

// Every zero byte of the token becomes a blank; the first of the listing is reported.
void repair_zero_bytes(char* token, int length, std::int64_t line, Reports& reports, OutputSink& sink) {
    char* zero = static_cast<char*>(std::memchr(token, 0, static_cast<std::size_t>(length)));
    if (zero == nullptr) return;
    if (!reports.zero_byte) {
        sink.flush();
        std::fprintf(reports.messages, "ERROR: zero-byte on or near line %" PRId64 " of %s\n", line,
                     reports.input_name);
        reports.zero_byte = true;
    }
    // One pass over the rest: a token of zero bytes costs no more than any other.
    for (char* end = token + length; zero < end; ++zero) {
        if (*zero == 0) *zero = ' ';
    }
}

namespace {

// A terse record is one output line, so a CR or LF left inside the token becomes a blank.
// The reader never leaves one there; this guards the layout all the same.
void blank_line_ends(char* token, int length, std::int64_t line, Reports& reports, OutputSink& sink) {
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        if (c != '\n' && c != '\r') continue;
        if (!reports.line_end) {
            sink.flush();
            std::fprintf(reports.messages, "ERR:\a embedded char=%u on line %" PRId64 " of %s\n",
                         static_cast<unsigned>(c), line, reports.input_name);
            if (reports.debug_level == 0) reports.line_end = true;  // while debugging, report each one
        }
        token[i] = ' ';
    }
}

TokenKind kind_of(const TokenState& state) {
    return TokenKind{state.is_tag, state.in_comment, state.truncated, state.continued};
}

}  // namespace

// Copies the `count` bytes of a token and tells where the first zero byte, CR or LF among
// them stands (count if none), in one pass: the check costs next to nothing beside the copy.
// Works in whole 16-byte blocks, reading and writing up to 15 bytes more than asked: both the
// token buffer and a reserved record have that room.
int copy_and_check(char* to, const char* from, int count) {
#if QUARVEL_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (int i = 0; i < count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, lf)),
                                         _mm_cmpeq_epi8(v, cr));
        if (const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hit))) {
            const int at = i + __builtin_ctz(m);
            return at < count ? at : count;
        }
    }
    return count;
#else
    std::memcpy(to, from, static_cast<std::size_t>(count));
    return first_byte_to_repair(from, count);
#endif
}

// The record of a token that needs no mending, the case of nearly every token: built in
// place and checked while its bytes are copied. Returns false, having committed nothing,
// when the token holds a zero byte, or a CR or LF before its last byte.
bool put_plain_record(const TokenState& state, const ListingOptions& options, const char* token,
                      int length, OutputSink& sink) {
    const TokenKind kind = kind_of(state);
    const bool ends_in_lf = length > 0 && token[length - 1] == '\n';
    const int body = ends_in_lf ? length - 1 : length;
    char* at = sink.reserve(OutputSink::record_room);
    if (options.number_lines) at = write_line_number(at, state.line, options.verbose != 0);
    if (options.verbose) {
        if (first_byte_to_repair(token, body) < body) return false;
        sink.commit(write_verbose_record(at, kind, token, length));
        return true;
    }
    terse_prefix(at, kind, length, ends_in_lf);
    at += 5;
    if (copy_and_check(at, token, body) < body) return false;
    at += body;
    *at++ = '\n';
    sink.commit(at);
    return true;
}

// Writes the record of one token. `needs_repair` tells that the token holds a CR or LF
// before its last byte, which the terse layout must blank out.
void put_record(const TokenState& state, const ListingOptions& options, char* token, int length,
                bool needs_repair, Reports& reports, OutputSink& sink) {
    const TokenKind kind = kind_of(state);
    char* at = sink.reserve(OutputSink::record_room);
    if (options.number_lines) at = write_line_number(at, state.line, options.verbose != 0);
    if (options.verbose) {
        sink.commit(write_verbose_record(at, kind, token, length));
        return;
    }
    const bool ends_in_lf = length > 0 && token[length - 1] == '\n';
    char prefix[5];
    terse_prefix(prefix, kind, length, ends_in_lf);
    if (ends_in_lf) --length;
    if (needs_repair) {
        // The report comes after the line number and before the rest of the record.
        sink.commit(at);
        blank_line_ends(token, length, state.line, reports, sink);
        at = sink.reserve(OutputSink::record_room);
    }
    sink.commit(write_terse_record(at, prefix, token, length));
}

// A count the token buffer cannot hold: reported in the form of the reader's own trace.
void report_bad_count(int count, const char* token, std::int64_t line, const Reports& reports) {
    std::fprintf(reports.messages, "%s XML_fgets(,%d,)=%d (strlen=%d) on line %" PRId64 " of %s\n",
                 count > listing_token_capacity ? "ERR:\a" : "ERROR:", listing_token_capacity, count,
                 bounded_length(token, listing_token_capacity), line, reports.input_name);
}

}  // namespace token_loop_detail

namespace {

// The lexer itself as the loop's token source, with the bulk path for runs of simple tokens.
struct LexerTokens {
    Lexer& lexer;
    SimpleRecords simple;
    // Where the bulk path keeps finding no simple token (a page of comments, directives or CR
    // LF line ends), it is asked less and less often, so that its set-up costs nothing there.
    int skip = 0;
    int backoff = 0;
    void list_simple_tokens(OutputSink& sink, const ListingOptions& options) {
        if (skip > 0) {
            --skip;
            return;
        }
        if (!bulk_listing_ready(lexer, options, simple)) return;
        if (list_simple_run(lexer, sink, simple) != 0) {
            backoff = 0;
        } else {
            backoff = backoff < 32 ? 2 * backoff + 1 : 63;
            skip = backoff;
        }
    }
    int next(char* buffer, int capacity) { return lexer_next_token(&lexer, buffer, capacity); }
    const TokenState& state() const { return lexer.token; }
    void clear_vouch() { lexer.token.plain_token = 0; }
    ByteInput& input() { return lexer.source.input; }
};

}  // namespace

// Flattened: with whole-program optimisation the reader's simple path is inlined into this
// loop, which saves a call and a frame for every token.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((flatten))
#endif
ListingEnd list_lexer_tokens(Lexer& lexer, std::FILE* out, const ListingOptions& options,
                             const char* input_name, std::FILE* messages) {
    LexerTokens tokens{lexer, SimpleRecords(options)};
    return list_tokens_of(tokens, out, options, input_name, messages);
}
