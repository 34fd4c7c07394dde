#include "listing/list_file.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "common/my_fclose.h"
#include "common/settings.h"
#include "common/std_streams.h"
#include "common/stream_fd.h"
#include "listing/file_access.h"
#include "listing/output_sink.h"
#include "listing/record_writer.h"
#include "tokenizer/token_state.h"
#include "tokenizer/xml_fgets.h"

namespace {

constexpr int token_buffer_size = 4096;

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
    for (char* end = token + length; zero != nullptr;
         zero = static_cast<char*>(std::memchr(zero, 0, static_cast<std::size_t>(end - zero)))) {
        *zero = ' ';
    }
}

// A terse record is one output line, so a CR or LF left inside the token becomes a blank.
// The reader never leaves one there; this guards the layout all the same.
void blank_line_ends(char* token, int length, const char* input_name, Reports& reports,
                     OutputSink& sink) {
    if (!std::memchr(token, '\n', static_cast<std::size_t>(length)) &&
        !std::memchr(token, '\r', static_cast<std::size_t>(length))) {
        return;
    }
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

void put_record(char* token, int length, const char* input_name, Reports& reports,
                OutputSink& sink) {
    const TokenKind kind{xml_is_tag, xml_in_comment, xml_truncated, xml_continued};
    if (number_lines) put_line_number(sink, xml_line, verbose != 0);
    if (verbose) {
        put_verbose_record(sink, kind, token, length);
        return;
    }
    const bool ends_in_lf = length > 0 && token[length - 1] == '\n';
    if (ends_in_lf) token[--length] = 0;
    blank_line_ends(token, length, input_name, reports, sink);
    char prefix[5];
    terse_prefix(prefix, kind, ends_in_lf ? length + 1 : length, ends_in_lf);
    put_terse_record(sink, prefix, token, length);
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
        repair_zero_bytes(token, length, input_name, reports, sink);
        if (xml_at_eof) break;
        put_record(token, length, input_name, reports, sink);
        if (sink.failed()) break;
    }
    sink.flush();
    return sink.failed() ? ListingEnd::write_failed : end;
}

int list_file(const char* input_name, const char* output_name) {
    std::FILE* in = nullptr;
    if (is_dash(input_name)) {
        if (!standard_stream_was_closed(0)) in = stdin;
    } else if ((in = open_input(input_name)) != nullptr && debug_level != 0) {
        std::printf("fopen(\"%s\",\"r\") h=%d\n", input_name, stream_fd(in));
    }
    if (in == nullptr) {
        std::fprintf(stderr, "ERROR: could not open '%s'\n", input_name);
        return listing_failed;
    }

    std::FILE* out = nullptr;
    if (is_dash(output_name)) {
        // Standard output onto the input itself would read its own records back forever.
        if (!standard_stream_was_closed(1) && !same_regular_file(stdout, in)) out = stdout;
    } else if ((out = create_output(output_name, in)) != nullptr && debug_level != 0) {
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
