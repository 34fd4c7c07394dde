// SPDX-License-Identifier: MIT
// push_input.h - the bytes fed to a push lexer that its lexer has not read yet.
// A push lexer is a lexer over a read function that serves what was fed so far. A read that
// finds nothing left would be the end of the input, so a token is only read when no token
// could need more bytes than were fed: the input is finished, or enough bytes are fed past
// where the last token began (push_wants_more).
#pragma once

#include "quarvel/quarvel.h"

struct PushInput;

// Whether the next token of `handle` must wait: it is a push lexer whose input is not
// finished and the bytes fed past the start of its last token are too few for any token.
// False for every other lexer.
bool push_wants_more(const quarvel_lexer& handle);

// What quarvel_next gives while push_wants_more: an empty text token on the line where the
// next token begins, and QUARVEL_MORE. The last token's bytes are gone, as at the end.
int push_more(quarvel_lexer& handle, quarvel_token* token);

// Whether `handle` is a push lexer whose input is not finished yet.
bool push_unfinished(const quarvel_lexer& handle);

// Frees what a push lexer keeps of its input; null is ignored.
void push_input_free(PushInput* input);
