#include "listing/list_file.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/simd.h"

#include "common/file_access.h"
#include "common/my_fclose.h"
#include "common/settings.h"
#include "common/std_streams.h"
#include "common/stream_fd.h"
#include "listing/output_sink.h"
#include "listing/record_writer.h"
#include "tokenizer/token_state.h"
#include "tokenizer/xml_fgets.h"

namespace {

constexpr int token_buffer_size = 4096;
static_assert(token_buffer_size % 16 == 0, "the repair scan reads whole 16-byte blocks");

bool is_dash(const char* name) { return std::strcmp(name, "-") == 0; }

int bounded_length(const char* bytes, int most) {
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(most));
    return zero ? static_cast<int>(static_cast<const char*>(zero) - bytes) : most;
}

// The report-once marks of one listing.
struct Reports {
    bool zero_byte = false;
    bool line_end = false;
};

// Where the first zero byte, CR or LF of token[0..end) stands, or end if it holds none. The
// reader never returns a CR or an inner LF and zero bytes are rare, so this is the one scan
// most records cost. It reads the token buffer in whole 16-byte blocks, which may reach past
// `end` but never past the buffer (`end` < token_buffer_size, a multiple of 16).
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
void repair_zero_bytes(char* token, int length, const char* input_name, Reports& reports,
                       OutputSink& sink) {
    char* zero = static_cast<char*>(std::memchr(token, 0, static_cast<std::size_t>(length)));
    if (zero == nullptr) return;
    if (!reports.zero_byte) {
        sink.flush();
        std::fprintf(stderr, "ERROR: zero-byte on or near line %" PRId64 " of %s\n", xml_line,
                     input_name);
        reports.zero_byte = true;
    }
    // One pass over the rest: a token of zero bytes costs no more than any other.
    for (char* end = token + length; zero < end; ++zero) {
        if (*zero == 0) *zero = ' ';
    }
}

// A terse record is one output line, so a CR or LF left inside the token becomes a blank.
// The reader never leaves one there; this guards the layout all the same.
void blank_line_ends(char* token, int length, const char* input_name, Reports& reports,
                     OutputSink& sink) {
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        if (c != '\n' && c != '\r') continue;
        if (!reports.line_end) {
            sink.flush();
            std::fprintf(stderr, "ERR:\a embedded char=%u on line %" PRId64 " of %s\n",
                         static_cast<unsigned>(c), xml_line, input_name);
            if (debug_level == 0) reports.line_end = true;  // while debugging, report each one
        }
        token[i] = ' ';
    }
}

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
bool put_plain_record(const char* token, int length, OutputSink& sink) {
    const TokenKind kind{xml_is_tag, xml_in_comment, xml_truncated, xml_continued};
    const bool ends_in_lf = length > 0 && token[length - 1] == '\n';
    const int body = ends_in_lf ? length - 1 : length;
    char* at = sink.reserve(OutputSink::record_room);
    if (number_lines) at = write_line_number(at, xml_line, verbose != 0);
    if (verbose) {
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
void put_record(char* token, int length, bool needs_repair, const char* input_name,
                Reports& reports, OutputSink& sink) {
    const TokenKind kind{xml_is_tag, xml_in_comment, xml_truncated, xml_continued};
    char* at = sink.reserve(OutputSink::record_room);
    if (number_lines) at = write_line_number(at, xml_line, verbose != 0);
    if (verbose) {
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
        blank_line_ends(token, length, input_name, reports, sink);
        at = sink.reserve(OutputSink::record_room);
    }
    sink.commit(write_terse_record(at, prefix, token, length));
}

// A count the token buffer cannot hold: reported in the form of the reader's own trace.
void report_bad_count(int count, const char* token, const char* input_name) {
    std::fprintf(stderr, "%s XML_fgets(,%d,)=%d (strlen=%d) on line %" PRId64 " of %s\n",
                 count > token_buffer_size ? "ERR:\a" : "ERROR:", token_buffer_size, count,
                 bounded_length(token, token_buffer_size), xml_line, input_name);
}

// Writes out what the stream still holds and closes it; true when all of it got out.
bool close_output(std::FILE* out, bool already_failed, const char* output_name) {
    const bool flushed = already_failed || std::fflush(out) == 0;
    if (!flushed) std::fprintf(stderr, "ERROR: could not write '%s'\n", output_name);
    const bool closed = my_fclose(out) == 0;
    if (flushed && !already_failed && !closed) {
        std::fprintf(stderr, "ERROR: could not close '%s'\n", output_name);
    }
    return flushed && closed && !already_failed;
}

}  // namespace

// Flattened: with whole-program optimisation the reader's simple path is inlined into this
// loop, which saves a call and a frame for every token.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((flatten))
#endif
ListingEnd list_tokens(XML_FILE* source, std::FILE* out, const char* input_name,
                       TokenReader reader) {
    Reports reports;
    OutputSink sink(out, debug_level == 0);
    char token_copy[token_buffer_size];
    // In the terse layout without numbers every record starts with five bytes of prefix, so
    // the token is read straight into its place in the record, behind room for them.
    const bool in_place = !verbose && !number_lines;
    ListingEnd end = ListingEnd::complete;
    for (;;) {
        char* const record = sink.reserve(OutputSink::record_room);
        char* const token = in_place ? record + 5 : token_copy;
        xml_plain_token = 0;
        const int length = reader(token, token_buffer_size, source);
        if (length < 0 || length >= token_buffer_size) {
            sink.flush();
            report_bad_count(length, token, input_name);
            end = ListingEnd::bad_count;
            break;
        }
        if (xml_at_eof) {
            repair_zero_bytes(token, length, input_name, reports, sink);  // reported, not listed
            break;
        }
        if (in_place && xml_plain_token) {
            // The reader vouches for the token: the prefix in front, and a line feed unless
            // the token's own ends it, make the record.
            const bool ends_in_lf = length > 0 && token[length - 1] == '\n';
            terse_prefix_of_flags(record, xml_is_tag, xml_in_comment, xml_truncated, xml_continued,
                                  length, ends_in_lf);
            // Without a branch: the line feed is written either way, and counted only when the
            // token's own does not end the record.
            token[length] = '\n';
            sink.commit(token + length + (ends_in_lf ? 0 : 1));
            if (sink.failed()) break;
            continue;
        }
        if (in_place) std::memcpy(token_copy, token, static_cast<std::size_t>(length) + 1);
        if (!put_plain_record(token_copy, length, sink)) {
            // A zero byte, or a CR or LF before the token's last byte (the line feed that ends
            // a line): mend and report them, then write the record.
            repair_zero_bytes(token_copy, length, input_name, reports, sink);
            const int body = length > 0 && token_copy[length - 1] == '\n' ? length - 1 : length;
            put_record(token_copy, length, first_byte_to_repair(token_copy, body) < body, input_name,
                       reports, sink);
        }
        if (sink.failed()) break;
    }
    sink.flush();
    return sink.failed() ? ListingEnd::write_failed : end;
}

int list_file(const char* input_name, const char* output_name) {
    std::FILE* in = nullptr;
    if (is_dash(input_name)) {
        if (!standard_stream_was_closed(0)) in = stdin;
    } else if ((in = open_input_file(input_name, "r")) != nullptr && debug_level != 0) {
        std::printf("fopen(\"%s\",\"r\") h=%d\n", input_name, stream_fd(in));
    }
    if (in == nullptr) {
        std::fprintf(stderr, "ERROR: could not open '%s'\n", input_name);
        return listing_failed;
    }
    // The reader asks for small blocks; a large buffer under them saves system calls.
    std::setvbuf(in, nullptr, _IOFBF, 1 << 16);

    std::FILE* out = nullptr;
    bool is_input = false;  // the output refused for being the input itself
    if (is_dash(output_name)) {
        // Standard output onto the input itself would read its own records back forever.
        is_input = !standard_stream_was_closed(1) && same_regular_file(stdout, in);
        if (!standard_stream_was_closed(1) && !is_input) out = stdout;
    } else if ((out = create_output_file(output_name, "w", in, &is_input)) != nullptr &&
               debug_level != 0) {
        std::printf("fopen(\"%s\",\"w\") h=%d\n", output_name, stream_fd(out));
    }
    if (out == nullptr) {
        if (is_input) {
            std::fprintf(stderr, "ERROR: could not create '%s': %s the input '%s'\n", output_name,
                         is_dash(output_name) ? "standard output is" : "it is", input_name);
        } else {
            std::fprintf(stderr, "ERROR: could not create '%s'\n", output_name);
        }
        my_fclose(in);
        return listing_failed;
    }

    // Records are gathered and written in large blocks (unless debugging); the stream's own
    // buffer would only split each block in two writes.
    if (debug_level == 0) std::setvbuf(out, nullptr, _IONBF, 0);

    XML_FILE* source = XML_attach(in);
    if (source == nullptr) {
        std::fprintf(stderr, "ERROR: not enough memory to read '%s'\n", input_name);
        close_output(out, false, output_name);
        return listing_failed;
    }
    const ListingEnd end = list_tokens(source, out, input_name, XML_fgets);
    // The reader takes a failed read for the end of input; the stream still knows better.
    const bool read_failed = end == ListingEnd::complete && XML_read_failed(source);
    if (read_failed) std::fprintf(stderr, "ERROR: could not read '%s'\n", input_name);
    XML_release(source);

    const bool write_failed = end == ListingEnd::write_failed;
    if (write_failed) std::fprintf(stderr, "ERROR: could not write '%s'\n", output_name);
    const bool closed = close_output(out, write_failed, output_name);
    return end == ListingEnd::complete && !read_failed && closed ? listing_complete : listing_failed;
}
