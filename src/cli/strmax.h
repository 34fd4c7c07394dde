// SPDX-License-Identifier: MIT
// strmax.h - bounded string helpers for the command line.
#pragma once

// Copies at most `max` characters of `src` into `dst` and always terminates it, so a
// destination of max + 1 characters always suffices. A null `dst` is left alone; a null
// `src`, or a `max` of 0 or less, makes `dst` empty.
void strmaxcpy(char* dst, const char* src, int max);

// Appends `src` to the string in `dst` so that it holds at most `max` characters afterwards;
// a string already longer is cut to `max`. A null `dst` is left alone; a negative `max`
// counts as 0.
void strmaxcat(char* dst, const char* src, int max);

// 0 when `arg` begins with `option`, folding only the letters A to Z; non-zero otherwise
// (negative when `arg` is the smaller at the first difference). A null `arg` gives 1.
int prefix_icmp(const char* arg, const char* option);
