// SPDX-License-Identifier: MIT
// scratch_stream.h - a temporary stream for tests: written, rewound, read back.
#pragma once
#include <cstdio>
#include <string>

// A new empty stream for reading and writing bytes, deleted when it is closed; null if none
// can be had.
std::FILE* temporary_stream();

// Everything written to `stream` so far, read back from its start.
std::string slurp(std::FILE* stream);
