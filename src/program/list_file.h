// SPDX-License-Identifier: MIT
// list_file.h - the listing driver: one input in, one record per token out.
#pragma once
#include "listing/token_listing.h"
#include "tokenizer/xml_file.h"

// Exit statuses of a listing.
inline constexpr int listing_complete = 0;  // read whole, every record written
inline constexpr int listing_failed = 2;    // a file could not be opened, read, written or closed

// Lists `input_name` ("-" = standard input) onto `output_name` ("-" = standard output). An old
// output file is replaced; a missing input leaves the output untouched. Reports every failure
// itself, with one "ERROR: " message on standard error naming the file, and closes both
// streams (the standard ones too) through my_fclose. Reads the run-wide settings.
int list_file(const char* input_name, const char* output_name);

// The token loop of list_file over an attached source: reads the run-wide settings, writes
// the records to `out` and the data reports to standard error, and leaves the token state of
// the last token behind; opens and closes nothing.
ListingEnd list_tokens(XML_FILE* source, std::FILE* out, const char* input_name);
