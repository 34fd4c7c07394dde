// SPDX-License-Identifier: MIT
// api_support.h - what the tests of the C interface share: inputs, listings and records
// made through the interface alone, and the listing of the quarvel program itself.
#pragma once
#include <string>
#include <vector>

#include "quarvel/quarvel.h"
#include "support/scratch_stream.h"  // slurp: the bytes a stream holds, from its start

// The bytes of a file; empty when it cannot be read.
std::string read_file(const std::string& path);
// Every tests/data/*.html, by path.
std::vector<std::string> test_inputs();
// The four layouts, and the program's options for each.
extern const unsigned all_layouts[4];
const char* options_of(unsigned layout);

// quarvel_list of `input` (from memory) in `layout`; *status gets its result when not null.
std::string listing_of(const std::string& input, unsigned layout, int* status = nullptr,
                       const char* input_name = "-", std::FILE* messages = nullptr);
// The records quarvel_record writes for every token quarvel_next gives.
std::string records_of(const std::string& input, unsigned layout);
// What `quarvel OPTIONS path` writes on standard output (POSIX only: empty on Windows).
std::string program_listing(const std::string& path, unsigned layout);
