// SPDX-License-Identifier: MIT
// settings.h - the run-wide settings taken from the command line.
// The option scan is their only writer, and it finishes before the listing starts, so
// every other part of the program may read them at any time and treat them as fixed.
#pragma once
#include <cstdint>

extern std::int32_t debug_level;  // 0 = off; any other value traces streams, bit 0x20 also tokens
extern int number_lines;          // 1 = prefix each record with the input line number ("-n")
extern int verbose;               // 1 = the readable record layout ("-v")

