// SPDX-License-Identifier: MIT
// command_line.h - the option scan and the choice of input and output names.
#pragma once
#include <cstdint>

inline constexpr int joined_name_max = 263;  // the longest name joined from several words

// What the words of a command line ask for.
struct CommandLine {
    bool valid;               // false: print the usage text and end with status 1
    const char* input_name;   // "-" for standard input
    const char* output_name;  // "-" for standard output
    // Not null: the whole text of a joined name longer than joined_name_max. Such a name is
    // never used, since a cut one could name another file than the one meant; the run ends
    // before any file is touched. Lives until the program ends.
    const char* too_long_name;
};

// Scans the options (setting debug_level, number_lines and verbose) and chooses the names.
// `argv` holds `argc` words, the program's own name first. The names point into argv, at
// constant "-" strings, or at buffers of this module that live until the program ends.
// A joined name is never cut: one too long is given in too_long_name instead.
CommandLine parse_command_line(int argc, char* const argv[]);

// The value of the text behind "-d=", read as the C decimal conversion reads a value in
// range: leading white space, one optional sign, then digits up to the first other
// character; no digits gives 0. A larger value keeps its low 32 bits.
std::int32_t decimal_value(const char* text);
