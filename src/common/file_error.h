// SPDX-License-Identifier: MIT
// file_error.h - the one shape of a message about a file that the system refused:
// "ERROR: could not open 'page.html': No such file or directory".
#pragma once
#include <cstdio>

// Prints "ERROR: WHAT 'NAME': REASON" and a line feed on `messages`, REASON being the
// system's text (strerror) for `error`, an errno value taken right after the call that
// failed. An `error` of 0 (no reason known) prints the message without ": REASON".
void report_file_error(std::FILE* messages, const char* what, const char* name, int error);
