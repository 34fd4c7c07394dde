#include "listing/list_file.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (int i = 0; i < end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(token + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, lf)),
                                         _mm_cmpeq_epi8(v, cr));
        unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (end - i < 16) m &= (1u << (end - i)) - 1;  // bytes past the token do not count
        if (m != 0) return i + __builtin_ctz(m);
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

// Copies count bytes in whole 16-byte blocks, which is quicker than a call for the short
// tokens that most records hold. Reads and writes up to 15 bytes more than asked: both the
// token buffer and a reserved record have that room.
char* copy_token(char* to, const char* from, int count) {
#if defined(__SSE2__)
    for (int i = 0; i < count; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    }
#else
    std::memcpy(to, from, static_cast<std::size_t>(count));
#endif
    return to + count;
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
    std::memcpy(at, prefix, 5);
    at = copy_token(at + 5, token, length);
    *at++ = '\n';
    sink.commit(at);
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

ListingEnd list_tokens(XML_FILE* source, std::FILE* out, const char* input_name,
                       TokenReader reader) {
    Reports reports;
    OutputSink sink(out, debug_level == 0);
    char token[token_buffer_size];
    ListingEnd end = ListingEnd::complete;
    for (;;) {
        const int length = reader(token, token_buffer_size, source);
        if (length < 0 || length >= token_buffer_size) {
            sink.flush();
            report_bad_count(length, token, input_name);
            end = ListingEnd::bad_count;
            break;
        }
        // The last byte may be the line feed that ends a line; any other zero byte, CR or LF
        // needs mending before the token can be listed.
        const int body = length > 0 && token[length - 1] == '\n' ? length - 1 : length;
        bool needs_repair = first_byte_to_repair(token, body) < body;
        if (needs_repair) {
            repair_zero_bytes(token, length, input_name, reports, sink);
            needs_repair = first_byte_to_repair(token, body) < body;
        }
        if (xml_at_eof) break;
        put_record(token, length, needs_repair, input_name, reports, sink);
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
    if (is_dash(output_name)) {
        if (!standard_stream_was_closed(1)) out = stdout;
    } else if ((out = create_output_file(output_name, "w", in)) != nullptr && debug_level != 0) {
        std::printf("fopen(\"%s\",\"w\") h=%d\n", output_name, stream_fd(out));
    }
    if (out == nullptr) {
        std::fprintf(stderr, "ERROR: could not create '%s'\n", output_name);
        my_fclose(in);
        return listing_failed;
    }

    XML_FILE* source = XML_attach(in);
    if (source == nullptr) {
        std::fprintf(stderr, "ERROR: not enough memory to read '%s'\n", input_name);
        close_output(out, false, output_name);
        return listing_failed;
    }
    const ListingEnd end = list_tokens(source, out, input_name, XML_fgets);
    // The reader takes a failed read for the end of input; the stream still knows better.
    const bool read_failed = end == ListingEnd::complete && std::ferror(source->stream) != 0;
    if (read_failed) std::fprintf(stderr, "ERROR: could not read '%s'\n", input_name);
    XML_release(source);

    const bool write_failed = end == ListingEnd::write_failed;
    if (write_failed) std::fprintf(stderr, "ERROR: could not write '%s'\n", output_name);
    const bool closed = close_output(out, write_failed, output_name);
    return end == ListingEnd::complete && !read_failed && closed ? listing_complete : listing_failed;
}
