// SPDX-License-Identifier: MIT
// join_record.h - reading one record of a listing back into the bytes of its token.
//
// A record is one line of the listing, without its line end. Its layout is told from the
// record itself, so a listing whose records were edited, mixed or numbered by hand still
// joins:
//   terse     abcd:TOKEN            a = 1 tag, 2 text, 3 comment, 0 empty token;
//                                   b, c = cut / continued (0 or 1, not needed to join);
//                                   d = 1 a line feed ended the token and was removed
//   verbose   /Kind[/Trunc][/Cont]/NULL
//             /Kind[/Trunc][/Cont][+LF]: 'TOKEN'   Kind is Tag, Txt or Cmt; the token is
//                                   all between the ": '" after the header and the
//                                   record's last "'", quotes and ": '" inside included
//   numbered  the input line number in decimal digits in front: "12/" before a terse
//             record, "12" before a verbose one (whose own slash follows).
#pragma once
#include <cstddef>

// What a record gives back to the document.
struct JoinedToken {
    const char* bytes = nullptr;  // points into the record
    std::size_t length = 0;
    bool line_feed = false;       // a line feed follows the token bytes
};

// Reads the `length` bytes at `record` (no line end, any byte values). Returns false when
// they are not a record of either layout; `token` is then left as it was.
bool read_record(const char* record, std::size_t length, JoinedToken& token);
