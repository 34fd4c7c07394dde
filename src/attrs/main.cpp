// SPDX-License-Identifier: MIT
// main.cpp - quarvel-attrs's entry: read the command line, then list each input in turn.
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "attrs/attrs_listing.h"
#include "attrs/attrs_options.h"
#include "attrs/field_writer.h"
#include "common/file_access.h"
#include "common/std_streams.h"
#include "quarvel/quarvel.h"

namespace {

// Answers --help and --version directly, or lists the inputs in order through one shared
// FieldWriter. An input that cannot be opened or read sets status 2 and the next one is still
// tried, while a failed write ends the loop.
constexpr int kListed = 0;
constexpr int kUsageError = 1;
constexpr int kFileError = 2;

void report(const char* name, int error) {
    std::fprintf(stderr, "quarvel-attrs: %s: %s\n", name, std::strerror(error));
}

int print_text(const char* text) {
    std::fputs(text, stdout);
    // The result of fputs is not looked at; ferror still shows its failure here.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        report("standard output", errno != 0 ? errno : EIO);
        return kFileError;
    }
    return kListed;
}

}  // namespace

int main(int argc, char* argv[]) {
    guard_standard_streams();
    AttrsOptions options;
    switch (read_attrs_command_line(argc, argv, options)) {
    case AttrsCommand::usage_error:
        return kUsageError;
    case AttrsCommand::help:
        return print_text(attrs_help_text);
    case AttrsCommand::version: {
        const std::string text = std::string("quarvel-attrs (Quarvel) ") + quarvel_version_string() + "\n";
        return print_text(text.c_str());
    }
    case AttrsCommand::list:
        break;
    }
#ifdef _WIN32
    // The input is bytes; the output is lines, which end in CR LF there as quarvel's do.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    // A closed standard output would take the listing into /dev/null, which the guard put
    // there, and look like success.
    if (standard_stream_was_closed(1)) {
        report("standard output", EBADF);
        return kFileError;
    }
    // The writer hands standard output whole blocks: the stream's own buffer would only copy
    // them once more.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    FieldWriter out;
    const bool show_names = options.files.size() > 1;
    int status = kListed;
    for (const char* name : options.files) {
        const bool is_stdin = std::strcmp(name, "-") == 0;
        const char* shown = is_stdin ? "(standard input)" : name;
        std::FILE* in = is_stdin ? stdin : open_input_file(name, "rb");
        if (in == nullptr || (is_stdin && standard_stream_was_closed(0))) {
            report(name, in == nullptr ? errno : EBADF);
            status = kFileError;
            continue;
        }
        const ListingResult result = list_attributes(in, shown, show_names ? shown : nullptr, options, out);
        const int error = errno;
        if (!is_stdin) std::fclose(in);
        if (result == ListingResult::read_failed) {
            report(shown, error);
            status = kFileError;
        }
        if (result == ListingResult::write_failed) break;
    }
    if (!out.flush()) {
        report("standard output", errno);
        return kFileError;
    }
    return status;
}
