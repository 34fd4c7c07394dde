// SPDX-License-Identifier: MIT
// attrs_pipeline.h - a long input's attributes listed on a thread beside the lexer. The
// lexer's thread reads the batches as ever and copies each start tag's pieces (its line,
// flags and bytes, and where the lexer found its attributes) into a few fixed chunks in turn;
// the listing thread takes the filled chunks in order and does all the rest: the -e and -a
// matching, decoding, escaping and writing. Memory stays fixed whatever the tags' lengths.
// Built where the standard library has threads; QUARVEL_ATTRS_THREAD is 0 elsewhere (the
// MinGW-w64 win32 runtime has none), and the whole listing runs on the caller's thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "quarvel/quarvel.h"

#ifndef QUARVEL_ATTRS_THREAD
#ifdef _WIN32
#define QUARVEL_ATTRS_THREAD 0
#else
#define QUARVEL_ATTRS_THREAD 1
#endif
#endif

// One piece of a tag as the listing thread gets it. `attributes` is not negative for a whole
// tag whose attributes the lexer found: then `attribute(i)` for i < attributes gives each in one
// part, and the element's name is bytes[1..element_end).
struct CopiedPiece {
    const char* bytes;
    std::size_t length;
    unsigned flags;
    quarvel_line_number line;
    int attributes;
    std::size_t element_end;
    const unsigned char* recorded;  // the lexer's record of each attribute, as copied

    quarvel_attribute attribute(int i) const;
};

// Tells the pieces of end tags, which have no attributes under any rules: a first piece by
// its "</", a piece that goes on from a cut one by that one. Asked of every tag piece in turn,
// on the lexer's thread, across the listing thread's start.
class EndTagPieces {
public:
    bool of_end_tag(const quarvel_span& piece) {
        const bool end_tag = (piece.flags & QUARVEL_CONTINUED) != 0 ? in_end_tag_
                                                                    : piece.length > 1 && piece.bytes[1] == '/';
        in_end_tag_ = end_tag && (piece.flags & QUARVEL_TRUNCATED) != 0;
        return end_tag;
    }
    // A whole start tag was passed, whose attributes the lexer found: what of_end_tag would
    // have told of it, without reading its bytes.
    void passed_start_tag() { in_end_tag_ = false; }

private:
    bool in_end_tag_ = false;  // the last piece was of an end tag that goes on
};

// What the listing thread hands each piece to.
class PieceTaker {
public:
    // The lexer's thread's, whichever thread lists the pieces.
    EndTagPieces end_tags;

    virtual void take(const CopiedPiece& piece) = 0;
    // True once a write failed: the lexer's thread stops then too.
    virtual bool failed() const = 0;
    // Whether a tag of this element may be listed; asked on the lexer's thread, of the tags
    // whose attributes the lexer found, so that the others are never copied. Asked of a null
    // element first: whether every element may be.
    virtual bool element_may_be_wanted(const char* element, std::size_t length) const = 0;

protected:
    ~PieceTaker() = default;
};

// The input taken on the caller's thread alone before the listing thread starts: a small
// page pays for no thread.
inline constexpr quarvel_offset attrs_alone_bytes = quarvel_offset{1} << 18;

// Reads the rest of `lexer`'s batches and hands every piece of a tag that may have attributes
// to `taker` on a thread of its own (`markup_rules`: the lexer's records of attributes are
// used, as under the HTML and XML rules). False when no thread could be had: nothing was read.
// Else *status is what the last quarvel_next_batch_attributes returned (0 too when a write
// failed); a signal that a failed write raised on the listing thread (a closed pipe, a file
// grown too large) is raised on the caller's, as if it had written itself.
bool list_beside(quarvel_lexer* lexer, bool markup_rules, PieceTaker& taker, int* status);
