// SPDX-License-Identifier: MIT
// main.cpp - quarvel-text's entry: read the command line, then write the text of each input
// in turn.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "common/file_access.h"
#include "common/std_streams.h"
#include "quarvel/quarvel.h"
#include "text/text_options.h"
#include "text/text_output.h"

namespace {

constexpr int kWritten = 0;
constexpr int kUsageError = 1;
constexpr int kFileError = 2;

void report(const char* name, const char* reason) { std::fprintf(stderr, "quarvel-text: %s: %s\n", name, reason); }

int print_text(const char* text) {
    std::fputs(text, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        report("standard output", std::strerror(errno != 0 ? errno : EIO));
        return kFileError;
    }
    return kWritten;
}

enum class InputEnd { written, unreadable, write_failed };

// The text of the open input `in` (named `shown` in messages) onto `out`.
InputEnd write_input(std::FILE* in, const char* shown, TextOutput& out) {
    quarvel_lexer* lexer = nullptr;
    int status = quarvel_open_fd(&lexer, fileno(in));
    if (status == QUARVEL_OK) {
        errno = 0;
        status = quarvel_text(lexer, TextOutput::write, &out);
    }
    const int error = errno;
    quarvel_close(lexer);
    if (status == QUARVEL_OK) return InputEnd::written;
    if (status == QUARVEL_ERROR_WRITE) return InputEnd::write_failed;
    report(shown, status == QUARVEL_ERROR_READ ? std::strerror(error != 0 ? error : EIO) : quarvel_error_message(status));
    return InputEnd::unreadable;
}

}  // namespace

int main(int argc, char* argv[]) {
    guard_standard_streams();
    TextOptions options;
    switch (read_text_command_line(argc, argv, options)) {
    case TextCommand::usage_error:
        return kUsageError;
    case TextCommand::help:
        return print_text(text_help_text);
    case TextCommand::version: {
        const std::string text = std::string("quarvel-text (Quarvel) ") + quarvel_version_string() + "\n";
        return print_text(text.c_str());
    }
    case TextCommand::extract:
        break;
    }
#ifdef _WIN32
    // The input is bytes; the output is lines, which end in CR LF there as quarvel's do.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    // A closed standard output would take the text into /dev/null, which the guard put there,
    // and look like success.
    if (standard_stream_was_closed(1)) {
        report("standard output", std::strerror(EBADF));
        return kFileError;
    }
    TextOutput out;
    const bool show_names = options.files.size() > 1;
    int status = kWritten;
    for (const char* name : options.files) {
        const bool is_stdin = std::strcmp(name, "-") == 0;
        const char* shown = is_stdin ? "(standard input)" : name;
        std::FILE* in = is_stdin ? stdin : open_input_file(name, "rb");
        if (in == nullptr || (is_stdin && standard_stream_was_closed(0))) {
            report(name, std::strerror(in == nullptr ? errno : EBADF));
            status = kFileError;
            continue;
        }
        // Its own text appended to the input would be read again, and again, without end.
        if (!standard_stream_was_closed(1) && same_regular_file(stdout, in)) {
            report(shown, "input file is output file");
            if (!is_stdin) std::fclose(in);
            status = kFileError;
            continue;
        }
        out.begin_input(show_names ? shown : nullptr);
        const InputEnd end = write_input(in, shown, out);
        if (!is_stdin) std::fclose(in);
        if (end == InputEnd::unreadable) status = kFileError;
        if (end == InputEnd::write_failed) break;
    }
    if (!out.flush()) {
        report("standard output", std::strerror(errno));
        return kFileError;
    }
    return status;
}
