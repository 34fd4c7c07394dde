// SPDX-License-Identifier: MIT
// attrs_listing.h - one input's attributes, as lines of quarvel-attrs, over the library's
// lexer and attribute reader.
#pragma once
#include <cstdio>

#include "attrs/attrs_options.h"
#include "attrs/field_writer.h"

// How listing one input went.
enum class ListingResult { listed, read_failed, write_failed };

// Lists the attributes of every start tag of `in` to `out`; `shown_name`, when not null,
// begins every line (the file's name, with more than one input). Messages about the input
// (an element name cut to its first bytes) name it as `name`. On a read error, or when the
// lexer has no memory for its batches, what was read is listed and read_failed is returned
// with errno telling why.
ListingResult list_attributes(std::FILE* in, const char* name, const char* shown_name,
                              const AttrsOptions& options, FieldWriter& out);
