// SPDX-License-Identifier: MIT
// attrs_options.h - what a quarvel-attrs command line asks for, and the texts that explain it.
#pragma once
#include <string>
#include <vector>

#include "quarvel/quarvel.h"

struct AttrsOptions {
    bool decode = false;                  // --decode: character references decoded
    int rules = QUARVEL_RULES_HTML;       // --rules: where the tags and their values end
    std::vector<std::string> attributes;  // -a: only these names (none: every name)
    std::vector<std::string> elements;    // -e: only the tags of these elements
    std::vector<const char*> files;       // the inputs, "-" for standard input
};

// What the command line comes to.
enum class AttrsCommand { list, help, version, usage_error };

// Reads the words after the program's name, GNU-style: options anywhere until "--", "-a NAME"
// and "-aNAME", "--attribute NAME" and "--attribute=NAME" (and the same for -e, --element).
// On a usage error, prints its message and the hint to --help on standard error.
AttrsCommand read_attrs_command_line(int argc, char* const argv[], AttrsOptions& options);

extern const char attrs_help_text[];  // for --help, on standard output
