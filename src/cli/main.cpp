// SPDX-License-Identifier: MIT
// main.cpp - Quarvel's entry: read the words, then list the input or print the usage text.
#include <cstdio>
#include <cstdlib>

#include "cli/command_line.h"
#include "cli/usage_text.h"
#include "common/std_streams.h"
#include "listing/list_file.h"

int main(int argc, char* argv[]) {
    guard_standard_streams();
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
