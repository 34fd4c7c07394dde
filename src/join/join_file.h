// SPDX-License-Identifier: MIT
// join_file.h - one join: a listing in, the document out.
#pragma once
#include <cstdio>

// Exit statuses of a join.
inline constexpr int join_clean = 0;   // every line was a record, every file did its part
inline constexpr int join_usage = 1;   // the command line was not understood
inline constexpr int join_failed = 2;  // a line was not a record, or a file failed

// Joins the listing `input_name` ("-" = standard input) onto `output_name` ("-" = standard
// output). The output is created only once the input is open. Lines that are not records
// are reported and skipped, and the rest is joined all the same. Every failure is reported
// on standard error with one "ERROR: " message; both streams are closed, the standard ones
// too, so that a failing last write of standard output is caught.
// An old file of the output's name (a regular file or a link, see is_replaceable_file) is
// replaced only by a whole join that found at least one record: the document is written
// beside it under a temporary name and renamed over it at the end. Otherwise the old file
// stays as it was. Other outputs (FIFOs, devices, a new name) are written directly.
int join_file(const char* input_name, const char* output_name);

// What became of the join of one listing.
struct JoinEnd {
    long long bad_lines = 0;    // lines reported and skipped
    long long records = 0;      // lines joined
    bool read_failed = false;   // reported: the rest of the listing was not read
    bool write_failed = false;  // reported: the output lacks bytes; reading stopped there
    bool clean() const { return bad_lines == 0 && !read_failed && !write_failed; }
};

// The join of an open listing onto an open output: reads in large blocks until the end,
// reports through `messages` and flushes the output. Opens and closes nothing.
JoinEnd join_stream(std::FILE* in, std::FILE* out, const char* input_name,
                    const char* output_name, std::FILE* messages);
