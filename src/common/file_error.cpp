// SPDX-License-Identifier: MIT
#include "common/file_error.h"

#include <cstring>

// Keeps two formats because strerror(0) still returns a text, "Success" with glibc, which would
// mislead after a failure.
void report_file_error(std::FILE* messages, const char* what, const char* name, int error) {
    if (error == 0) {
        std::fprintf(messages, "ERROR: %s '%s'\n", what, name);
    } else {
        std::fprintf(messages, "ERROR: %s '%s': %s\n", what, name, std::strerror(error));
    }
}
