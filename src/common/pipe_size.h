// SPDX-License-Identifier: MIT
// pipe_size.h - a larger buffer for a pipe the program reads or writes in bulk.
// A pipe holds 64 KB by default, so a listing that streams through one hands it over in
// small pieces, each a switch between the two processes; a larger pipe lets both sides run
// longer at a time. Only the size of the pipe's buffer changes, nothing of what goes through.
#pragma once
#include <cstdio>

// Asks the system for a pipe buffer of 1 MB for `stream` when it is a pipe (Linux only; a
// refusal, for instance past the system's limit for unprivileged users, changes nothing).
void widen_pipe(std::FILE* stream);
