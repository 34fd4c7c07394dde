// SPDX-License-Identifier: MIT
// join_command_line.h - the names a join works on, and the text that explains them.
#pragma once

// The input and output a command line names; "-" stands for the standard stream.
struct JoinNames {
    const char* input_name = "-";
    const char* output_name = "-";
};

// Takes `argc` words, the program's own name first: at most two names and no options.
// Returns false (and leaves `names` as it was) for more than two names or for a word that
// starts with '-' and is not "-" itself.
bool read_join_command_line(int argc, char* const argv[], JoinNames& names);

// Printed on standard error when the command line is not understood.
extern const char join_usage_text[];
