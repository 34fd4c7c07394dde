// SPDX-License-Identifier: MIT
// my_fclose.h - the one way this program closes a stream.
#pragma once
#include <cstdio>

// Closes `stream`; a null stream is ignored and gives 0. With debugging on it first writes
// "my_fclose(ADDRESS) h=FD" to standard output, so the trace still gets out when standard
// output is the stream being closed. Returns what fclose returned, so that the caller can
// tell a failed final flush of an output from a clean close.
int my_fclose(std::FILE* stream);
