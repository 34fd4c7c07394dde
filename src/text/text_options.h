// SPDX-License-Identifier: MIT
// text_options.h - what a quarvel-text command line asks for, and the text that explains it.
#pragma once
#include <vector>

struct TextOptions {
    std::vector<const char*> files;  // the inputs, "-" for standard input
};

// What the command line comes to.
enum class TextCommand { extract, help, version, usage_error };

// Reads the words after the program's name, GNU-style: options anywhere until "--", long
// options also written short while only one begins so ("--he"). On a usage error, prints its
// message and the hint to --help on standard error.
TextCommand read_text_command_line(int argc, char* const argv[], TextOptions& options);

extern const char text_help_text[];  // for --help, on standard output
