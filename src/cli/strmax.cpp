// SPDX-License-Identifier: MIT
#include "cli/strmax.h"

#include <cstring>

// Copies and appends text up to a limit that leaves out the terminator, and compares option
// prefixes without regard to ASCII case. Appending finds the end of dst and leaves the rest to the
// copy, so dst must already hold a terminated string.
void strmaxcpy(char* dst, const char* src, int max) {
    if (dst == nullptr) return;
    const std::size_t n = (max <= 0 || src == nullptr) ? 0 : std::strlen(src);
    if (n == 0) {
        dst[0] = 0;
    } else if (n < static_cast<std::size_t>(max)) {
        std::memcpy(dst, src, n + 1);
    } else {
        std::memcpy(dst, src, static_cast<std::size_t>(max));
        dst[max] = 0;
    }
}

void strmaxcat(char* dst, const char* src, int max) {
    if (dst == nullptr) return;
    if (max < 0) max = 0;  // a negative limit would write in front of the array
    const std::size_t m = std::strlen(dst);
    if (m >= static_cast<std::size_t>(max)) {
        dst[max] = 0;
        return;
    }
    // The limit left is at least 1 here: with "abc" in dst and a max of 5, "xyz" adds two
    // characters and gives "abcxy".
    strmaxcpy(dst + m, src, max - static_cast<int>(m));
}

namespace {
int fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }
}  // namespace

int prefix_icmp(const char* arg, const char* option) {
    if (arg == nullptr) return 1;
    for (std::size_t i = 0; option[i] != 0; ++i) {
        const int a = fold(static_cast<unsigned char>(arg[i]));
        const int o = fold(static_cast<unsigned char>(option[i]));
        if (a != o) return a - o;  // also where arg ends first: its terminator is the smaller
    }
    return 0;
}
