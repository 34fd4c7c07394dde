// SPDX-License-Identifier: MIT
// start_tag_walk.h - the markup run's tag walk (markup_run.h) over one start tag that a caller
// holds whole, outside any input, so that its attributes come from the walk that finds a tag's
// end in the run rather than from the attribute reader's walk a byte at a time.
#pragma once
#include <cstddef>

#include "tokenizer/tag_attributes.h"

// The bytes behind a tag that the walk may read: its scans read whole blocks.
inline constexpr std::size_t start_tag_walk_slack = 64;

// Reads the start tag at bytes[0..length) by the tag walk of the HTML rules (`html`) or of the
// XML rules, and records its attributes and the end of its element's name in `tag`, offsets
// from bytes[0] (its bytes, offset and length are the caller's to set). True when the walk
// took the tag whole, its closing '>' the last byte; false when it leaves the tag to the
// markup reader (a CR, a zero byte), finds its end before the last byte, or meets more
// attributes than a record holds. The `start_tag_walk_slack` bytes behind the tag must be
// readable; what they hold does not matter.
bool walk_start_tag(const unsigned char* bytes, std::size_t length, bool html, TagAttributes& tag);
