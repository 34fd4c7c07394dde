// SPDX-License-Identifier: MIT
// reader_tokens.h - the listing's token loop over a stand-in reader: tests feed it tokens the
// real reader never returns, or the real reader one call per token, never the run routine.
#pragma once
#include <cstdio>

#include "listing/token_listing.h"
#include "tokenizer/xml_file.h"

// A reader with XML_fgets's contract, which reports through the run-wide token state.
using TokenReader = int (*)(char* buffer, int capacity, XML_FILE* file);

// The token loop of list_tokens, taking every token from `reader`: reads the run-wide
// settings, writes the records to `out` and the data reports to standard error. `source` may
// be null for a reader that reads none.
ListingEnd list_with_reader(XML_FILE* source, std::FILE* out, const char* input_name, TokenReader reader);
