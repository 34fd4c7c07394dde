// xml_fgets.h - the token reader.
#pragma once
#include "tokenizer/xml_file.h"

// Reads the next token of `file` into `buffer`, a caller's array of `capacity` bytes, stores
// a zero byte behind it and returns its length n, 0 <= n <= capacity - 1. Zero bytes of the
// input are stored and counted like any other byte, so n may exceed strlen(buffer). The
// bytes behind the zero byte may have been written too: all `capacity` bytes are the
// reader's to use, and it copies in blocks.
//
// A token is a tag (from '<' to the '>' that ends it), a comment (a tag that starts with
// "<!--", closed by a '>' after "--", one token per input line), or the text between them:
// a text token ends before a '<', after a line feed, or at the end of input. CR LF and a
// lone CR both arrive as one line feed; a line feed is only ever a token's last byte.
//
// Sets the token state (token_state.h) for the token. At the end of input it returns 0 with
// xml_at_eof set, and does so again on every later call. With a capacity of 1 or less, or a
// null buffer, it reads nothing and returns 0 flagged truncated (buffer[0] is written only
// when the capacity is exactly 1). With debug bit 0x20 every token attempt is traced on
// standard output.
int XML_fgets(char* buffer, int capacity, XML_FILE* file);
