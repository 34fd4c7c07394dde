// SPDX-License-Identifier: MIT
// push_input.h - the bytes fed to a push lexer that its reader has not taken yet.
// A push lexer is a lexer over a read function that serves what was fed so far. A read that
// finds nothing would be the end of the input, so the general reader takes a token only when
// it cannot run out of bytes: the input is finished, or enough bytes are fed past where the
// token begins (the handle's may_read_on, push_lexer.cpp).
#pragma once

struct quarvel_lexer;
struct PushInput;

// Whether `handle` is a push lexer whose input is not finished yet.
bool push_unfinished(const quarvel_lexer& handle);

// Frees what a push lexer keeps of its input; null is ignored.
void push_input_free(PushInput* input);
