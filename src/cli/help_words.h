// SPDX-License-Identifier: MIT
// help_words.h - `quarvel --help`, `-h` and `--version`, which are names like any other word
// unless they stand alone and nothing of that name exists.
#pragma once

enum class HelpWord {
    none,     // list as usual: the words are names and options
    help,     // print the usage text on standard output, exit 0
    version,  // print "quarvel VERSION" on standard output, exit 0
};

// What the command line asks for. `argv` holds `argc` words, the program's own name first.
// Only a line of exactly one word other than the name counts, and only when no file, folder
// or link of that name exists (a file called "--help" is still listed). Touches no file.
HelpWord help_word(int argc, char* const argv[]);
