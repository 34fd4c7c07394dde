// SPDX-License-Identifier: MIT
// token_mend.h - a token's zero bytes made blanks, as every record shows them.
#pragma once
#include <cstddef>

// Turns every zero byte of token[0..length) into a blank, in place, and returns how many it
// found (0: the token is as it was). Touches nothing else.
std::size_t mend_zero_bytes(char* token, std::size_t length);
