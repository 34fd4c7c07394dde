// SPDX-License-Identifier: MIT
// push_input.h - the bytes fed to a push lexer that its reader has not taken yet.
// A push lexer is a lexer over a read function that serves what was fed so far. A read that
// finds nothing would be the end of the input, so the general reader takes a token only when
// it cannot run out of bytes: the input is finished, or enough bytes are fed past where the
// token begins (the handle's may_read_on, push_lexer.cpp).
#pragma once
#include <cstdint>

struct quarvel_lexer;
struct PushInput;

// Whether `handle` is a push lexer whose input is not finished yet.
bool push_unfinished(const quarvel_lexer& handle);

// Before a batch of a push lexer: when its reader has no bytes at hand, hands it those fed
// since, as the general reader's next read would, so that the runs of simple tokens take what
// the bytes decide at once. Nothing for any other lexer.
void push_hand_over(quarvel_lexer& handle);

// Moves the offset a push lexer counts its fed bytes to by `shift`, as its reader's offsets
// move (quarvel_set_offset_base). Nothing for any other lexer.
void push_shift_offsets(quarvel_lexer& handle, std::int64_t shift);

// Frees what a push lexer keeps of its input; null is ignored.
void push_input_free(PushInput* input);
