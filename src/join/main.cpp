// SPDX-License-Identifier: MIT
// main.cpp - quarvel-join's entry: read the names, then join the listing or print the usage.
#include <cstdio>

#include "common/std_streams.h"
#include "join/join_command_line.h"
#include "join/join_file.h"

int main(int argc, char* argv[]) {
    guard_standard_streams();
    JoinNames names;
    if (!read_join_command_line(argc, argv, names)) {
        std::fputs(join_usage_text, stderr);
        return join_usage;
    }
    return join_file(names.input_name, names.output_name);
}
