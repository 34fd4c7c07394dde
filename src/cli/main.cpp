// SPDX-License-Identifier: MIT
// main.cpp - Quarvel's entry: read the words, then list the input or print the usage text.
#include <cstdio>
#include <cstdlib>

#include "cli/command_line.h"
#include "cli/help_words.h"
#include "cli/usage_text.h"
#include "common/std_streams.h"
#include "program/list_file.h"

namespace {

// Asked for, the usage text (or the version) is the answer and no error: it goes to standard
// output with status 0. A standard output that was closed or takes no more gets the message
// a listing would give, and status 2.
int answer(HelpWord asked) {
    const bool written = !standard_stream_was_closed(1) &&
                         (asked == HelpWord::help
                              ? std::fputs(usage_text, stdout) >= 0
                              : std::printf("quarvel %s\n", QUARVEL_PROGRAM_VERSION) >= 0) &&
                         std::fflush(stdout) == 0;
    if (written) return listing_complete;
    std::fputs("ERROR: could not write '-'\n", stderr);
    return listing_failed;
}

}  // namespace

int main(int argc, char* argv[]) {
    guard_standard_streams();
    const HelpWord asked = help_word(argc, argv);
    if (asked != HelpWord::none) return answer(asked);
    const CommandLine line = parse_command_line(argc, argv);
    if (!line.valid) {
        std::fputs(usage_text, stderr);
        std::exit(1);
    }
    if (line.too_long_name != nullptr) {
        std::fprintf(stderr, "ERROR: name longer than %d characters: '%s'\n", joined_name_max,
                     line.too_long_name);
        return listing_failed;
    }
    return list_file(line.input_name, line.output_name);
}
