// SPDX-License-Identifier: MIT
// xml_file.h - the byte source under the token reader.
// One XML_FILE wraps one input. Each refill takes one block of up to 128 bytes into a fixed
// window; the room in front of the window takes pushed-back bytes, so the reader can look one
// byte ahead and give it back. Everything a source keeps is in its own record, so any number
// of sources may be read side by side.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tokenizer/byte_input.h"

inline constexpr int xml_pushback_room = 20;   // bytes XML_ungetc can keep in front of the window
inline constexpr int xml_window_bytes = 128;   // bytes one refill asks the input for
inline constexpr int xml_area_bytes = xml_pushback_room + xml_window_bytes + 4;  // last 4 stay zero
// Zero bytes behind the area, so that the reader may scan the window in 16-byte blocks, one
// block past its end, without ever reading outside the record.
inline constexpr int xml_read_slack = 32;

struct XML_FILE {
    std::FILE* stream;  // the stream it was attached to, or null; XML_release closes it
    int pos;            // index in area of the next byte to hand out
    int limit;          // one past the last byte that may be handed out (20..148)
    unsigned char area[xml_area_bytes];  // push-back room, then the window, then 4 zero bytes
    unsigned char slack[xml_read_slack];  // stays zero
    // Counts every change to the bytes of the window: each refill, each push-back of a byte
    // other than the one that stood there. What the reader works out about a window holds as
    // long as this stays the same.
    unsigned serial;
    unsigned fill_serial;  // the serial right after the last refill
    // The input offset of area[xml_pushback_room]; a pushed-back byte is always one just taken,
    // so area[pos] lies at window_base + pos - xml_pushback_room also in front of the window.
    std::int64_t window_base;
    ByteInput input;
};

// Sets up `file` over an input that `input_setup` has already been applied to: all zero with
// an empty window.
void xml_file_start(XML_FILE* file);

// Refills the window with one block of up to 128 bytes; called by XML_getc when the window is
// used up. Bytes the input does not deliver (at its end, on an error, or not yet from a pipe)
// leave the window short; an empty window is the end of input.
void XML_fill(XML_FILE* file);

// Gives the bytes left in the window back to the input, when they are the input's own bytes
// as the last refill took them (nothing was pushed back in front or changed), so that the
// input can be read on from there without the window. True when the window is then empty.
bool xml_file_give_back(XML_FILE* file);

// The input offset of the next byte the source hands out: every input byte counted, CR too.
inline std::int64_t xml_file_offset(const XML_FILE* file) {
    return file->window_base + (file->pos - xml_pushback_room);
}

// After the input was read on without the window (which is empty then): the window's offset
// follows the input's again.
inline void xml_file_follow_input(XML_FILE* file) {
    file->window_base = static_cast<std::int64_t>(file->input.base + file->input.next) - (file->pos - xml_pushback_room);
}

// Whether reading the source's input failed; the reader takes a failed read for the end of
// input, and the listing asks afterwards.
bool XML_read_failed(const XML_FILE* file);

// The next byte as 0..255, or -1 at the end of input (and again on every later call, each
// of which asks the input once more). Inline: the reader calls it for every token.
inline int XML_getc(XML_FILE* file) {
    if (file->pos >= file->limit) {
        XML_fill(file);
        if (file->pos >= file->limit) return -1;
    }
    return file->area[file->pos++];
}

// Gives `ch` back, to be delivered again before the rest of the window, last in first out.
// -1 is not pushed back. Once the push-back room is full the byte is dropped.
inline void XML_ungetc(int ch, XML_FILE* file) {
    if (ch == -1 || file->pos <= 0) return;
    --file->pos;
    const auto byte = static_cast<unsigned char>(ch);
    if (file->area[file->pos] != byte) ++file->serial;  // the window's bytes changed
    file->area[file->pos] = byte;
}
