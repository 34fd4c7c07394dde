// SPDX-License-Identifier: MIT
#include "program/list_file.h"
#include "program/xml_fgets.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/file_access.h"
#include "common/file_error.h"
#include "common/my_fclose.h"
#include "common/pipe_size.h"
#include "common/settings.h"
#include "common/std_streams.h"
#include "common/stream_fd.h"
#include "listing/token_listing.h"
#include "tokenizer/lexer.h"
#include "program/token_state.h"

namespace {

bool is_dash(const char* name) { return std::strcmp(name, "-") == 0; }

ListingOptions options_from_settings() {
    ListingOptions options;
    options.number_lines = number_lines;
    options.verbose = verbose;
    options.debug_level = debug_level;
    return options;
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

ListingEnd list_tokens(XML_FILE* source, std::FILE* out, const char* input_name) {
    return write_listing(*lexer_of(source), out, options_from_settings(), input_name, stderr);
}

int list_file(const char* input_name, const char* output_name) {
    std::FILE* in = nullptr;
    if (is_dash(input_name)) {
        if (!standard_stream_was_closed(0)) in = stdin;
    } else if ((in = open_input_file(input_name, "r")) != nullptr && debug_level != 0) {
        std::printf("fopen(\"%s\",\"r\") h=%d\n", input_name, stream_fd(in));
    }
    if (in == nullptr) {
        // A closed standard input has no errno of its own; the file's is still fresh.
        report_file_error(stderr, "could not open", input_name, is_dash(input_name) ? EBADF : errno);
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
            report_file_error(stderr, "could not create", output_name, is_dash(output_name) ? EBADF : errno);
        }
        my_fclose(in);
        return listing_failed;
    }

    // Records are gathered and written in large blocks (unless debugging); the stream's own
    // buffer would only split each block in two writes.
    if (debug_level == 0) std::setvbuf(out, nullptr, _IONBF, 0);
    // Large pipes on either side save the two processes of a pipeline many switches.
    widen_pipe(in);
    widen_pipe(out);

    XML_FILE* source = XML_attach(in);
    if (source == nullptr) {
        std::fprintf(stderr, "ERROR: not enough memory to read '%s'\n", input_name);
        close_output(out, false, output_name);
        return listing_failed;
    }
    const ListingEnd end = list_tokens(source, out, input_name);
    // The reader takes a failed read for the end of input; the stream still knows better.
    const bool read_failed = end == ListingEnd::complete && XML_read_failed(source);
    if (read_failed) std::fprintf(stderr, "ERROR: could not read '%s'\n", input_name);
    XML_release(source);

    const bool write_failed = end == ListingEnd::write_failed;
    if (write_failed) std::fprintf(stderr, "ERROR: could not write '%s'\n", output_name);
    const bool closed = close_output(out, write_failed, output_name);
    return end == ListingEnd::complete && !read_failed && closed ? listing_complete : listing_failed;
}
