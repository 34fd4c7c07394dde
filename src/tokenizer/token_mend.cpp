// SPDX-License-Identifier: MIT
#include "tokenizer/token_mend.h"

#include <cstring>

std::size_t mend_zero_bytes(char* token, std::size_t length) {
    char* zero = static_cast<char*>(std::memchr(token, 0, length));
    if (zero == nullptr) return 0;
    // One pass over the rest: a token of zero bytes costs no more than any other.
    std::size_t found = 0;
    for (char* const end = token + length; zero < end; ++zero) {
        if (*zero != 0) continue;
        *zero = ' ';
        ++found;
    }
    return found;
}
