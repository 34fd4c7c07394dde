// SPDX-License-Identifier: MIT
// std_streams.h - standard streams that were closed when the program started.
// A program started with descriptor 0, 1 or 2 closed would hand that number to the first
// file it opens, and the debug traces or the usage text would then land in that file.
// guard_standard_streams() puts /dev/null on every closed one and remembers which they were.
#pragma once

// Call once, first thing in main. Does nothing on platforms without file descriptors.
void guard_standard_streams();

// True when descriptor `fd` (0, 1 or 2) was closed at start and now only holds /dev/null.
bool standard_stream_was_closed(int fd);
