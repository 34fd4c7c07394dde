// SPDX-License-Identifier: MIT
// byte_scans.h - the byte scans of the reader and the listing, in the instruction set the
// build has: SSE2 where it may be used (scan_sse2.h), else a byte at a time
// (scan_portable.h). Per token they are too short for a call, so they are inline and the
// choice is the build's; the stop masks of whole blocks are chosen at run time (stop_masks.h).
#pragma once
#include "common/simd.h"

#if QUARVEL_SSE2
#include "tokenizer/scan_sse2.h"
namespace byte_scan = sse2_scan;
#else
#include "tokenizer/scan_portable.h"
namespace byte_scan = portable_scan;
#endif

// The number of bytes of p[0..len) before the first '\r', '\n' or `delimiter` (or zero byte,
// with also_zero), len if none. Reads whole 16-byte blocks: up to 16 bytes past p + len must
// be readable. A stop found past len in the last block means there is none before len.
using byte_scan::scan_until_stop;

// As scan_until_stop, and copies those bytes and the stop byte to `out` on the way. May
// write whole 16-byte blocks: `out` must have room for len + 16 bytes.
using byte_scan::copy_until_stop;

// Copies `count` bytes in whole 16-byte blocks, two of them at least: up to 31 bytes past
// both ends may be read and written, and both sides must have that room. For the short
// copies of most tokens this beats a call.
using byte_scan::copy_blocks;

// The same with four blocks at least: up to 63 bytes past both ends may be read and written.
// Most tokens are shorter than 64 bytes, so most copies take no branch at all.
using byte_scan::copy_four_blocks;

// Where the first zero byte, CR or LF of token[0..end) stands, or end if it holds none. Reads
// whole 16-byte blocks, which may reach up to 15 bytes past `end`.
using byte_scan::first_line_end_or_zero;

// Copies the `count` bytes of a token and tells where the first zero byte, CR or LF among
// them stands (count if none), in one pass. Reads and writes up to 15 bytes more than asked.
using byte_scan::copy_finding_line_end_or_zero;

// How many bytes of p[0..n) there are up to its last line feed, that one included: 0 when it
// holds none. Reads no byte outside p[0..n).
using byte_scan::bytes_through_last_line_feed;
