// SPDX-License-Identifier: MIT
// simd.h - whether the byte scans may use SSE2.
// The portable loops do the same work a byte at a time; QUARVEL_NO_SIMD selects them on any
// machine, so that they can be tested where SSE2 is at hand too.
#pragma once

#if defined(__SSE2__) && !defined(QUARVEL_NO_SIMD)
#define QUARVEL_SSE2 1
#include <emmintrin.h>
#else
#define QUARVEL_SSE2 0
#endif
