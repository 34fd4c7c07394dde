// command_line.h - the option scan and the choice of input and output names.
#pragma once
#include <cstdint>

inline constexpr int joined_name_max = 263;  // a name joined from several words is cut here

// What the words of a command line ask for.
struct CommandLine {
    bool valid;               // false: print the usage text and end with status 1
    const char* input_name;   // "-" for standard input
    const char* output_name;  // "-" for standard output
};

// Scans the options (setting debug_level, number_lines and verbose) and chooses the names.
// `argv` holds `argc` words, the program's own name first. The names point into argv, at
// constant "-" strings, or at buffers of this module that live until the program ends.
CommandLine parse_command_line(int argc, char* const argv[]);

// The value of the text behind "-d=", read as the C decimal conversion reads a value in
// range: leading white space, one optional sign, then digits up to the first other
// character; no digits gives 0. A larger value keeps its low 32 bits.
std::int32_t decimal_value(const char* text);
