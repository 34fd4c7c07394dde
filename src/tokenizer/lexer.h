// SPDX-License-Identifier: MIT
// lexer.h - one token reader with everything it keeps: its source, the state of the token it
// returned last, its settings and its length marks.
// Lexers share nothing, so any number may run side by side, one per thread.
#pragma once
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "tokenizer/markup_rules.h"
#include "tokenizer/markup_state.h"
#include "tokenizer/token.h"
#include "tokenizer/xml_file.h"

// What the reader tells about the token it just returned. Kinds: is_tag 1 is a tag; is_tag 0
// with in_comment 1 is a comment; both 0 is text. Every flag holds 0 or 1.
struct TokenState {
    int tag_open = 0;    // inside a tag between calls: the next token ends at '>', not '<'
    int is_tag = 0;      // the token is (part of) a tag that is not a comment
    int truncated = 0;   // the token was cut and continues in the next one
    int continued = 0;   // the token continues the previous, cut one
    int in_comment = 0;  // the token is (part of) a comment
    int at_eof = 0;      // the call met the end of input and returned nothing
    // Line numbers count from 1, in 64 bits so that no listing outgrows them.
    std::int64_t line = 1;       // the line on which the token just returned began
    std::int64_t next_line = 1;  // 1 plus the line ends taken from the input so far
    // Positions count input bytes from 0, every byte (a CR too), in 64 bits.
    std::int64_t offset = 0;      // where the token just returned begins
    std::int64_t column = 1;      // its column within its line, from 1
    std::int64_t line_start = 0;  // where the line after the last line end taken begins

    // Clears the five flags that describe a token and the tag state (not at_eof).
    void clear_flags() { tag_open = is_tag = truncated = continued = in_comment = 0; }
};

// The token that the reader has just returned into `bytes`, `length` of them, as a span: the
// one internal form of a token, which the records and the batches are made from.
inline TokenSpan token_of_state(const TokenState& state, const char* bytes, int length) {
    const int kind = state.is_tag ? token_tag : state.in_comment ? token_comment : token_text;
    const unsigned flags = (state.truncated ? token_truncated : 0u) | (state.continued ? token_continued : 0u) |
                           (length > 0 && bytes[length - 1] == '\n' ? token_line_feed : 0u);
    return TokenSpan{bytes,        static_cast<std::size_t>(length), kind, flags, state.line, state.offset, state.column,
                     token_shape(kind, flags)};
}

// Where the cutting rules change with the length of the token so far, for one capacity.
struct LengthMarks {
    int capacity = 0;           // the capacity they were worked out for (0: none yet)
    std::int64_t length_limit;  // capacity - 1: the most bytes a token holds
    std::int64_t two_thirds;    // past it, a blank, tab or form feed cuts the token
    std::int64_t six_sevenths;  // up to it, an open double quote keeps the token whole
    int uncut_most;             // the longest body no rule that counts bytes can act on
};

struct Lexer {
    XML_FILE source;  // first, so that the program's layer can go from its source to the lexer
    // The state the reader keeps: its own, or the program's run-wide one (token_state.h),
    // which outlives the lexer.
    TokenState* token = &own_token;
    TokenState own_token;
    std::int32_t debug_level = 0;  // bit 0x20 traces every token attempt on `trace`
    std::FILE* trace = nullptr;
    LengthMarks marks{};
    // Which rules cut the input: the listing rules, or those of HTML or XML (markup_rules).
    int rules = 0;
    MarkupState markup;  // what the HTML and XML rules keep between tokens
};
static_assert(std::is_standard_layout_v<Lexer>, "a source converts back to its lexer");

// Takes the line end that `ch`, the byte just taken, may be: a CR with a LF behind it, or a
// lone CR (the byte behind it is given back), is one line feed. Counts each line end in
// `token`'s line and line start. Returns `ch`, a CR as '\n'.
inline int take_line_end(XML_FILE* file, TokenState& token, int ch) {
    if (ch == '\r') {
        const int next = XML_getc(file);
        if (next != '\n') XML_ungetc(next, file);
        ch = '\n';
    }
    if (ch == '\n') {
        ++token.next_line;
        token.line_start = xml_file_offset(file);
    }
    return ch;
}

// The debug bit that traces every token attempt of the reader.
inline constexpr std::int32_t lexer_token_trace = 0x20;

// Writes a token just read, `n` bytes at `buffer` with a zero byte behind them, on the lexer's
// trace when its debug bit asks for every token attempt. Both readers end a token here.
inline void trace_token(const Lexer& lexer, const char* buffer, int n) {
    if (lexer.debug_level & lexer_token_trace) std::fprintf(lexer.trace, "XML_gets: l=%d s=\"%s\"\n", n, buffer);
}

// A new lexer, its source not yet over any input: set source.input up, then call
// lexer_start. `allocate` is where its memory comes from. Null when there is none.
Lexer* lexer_create(void* (*allocate)(std::size_t bytes));
// The length marks for `capacity`, worked out once and kept while the capacity stays.
const LengthMarks& lexer_marks(Lexer& lexer, int capacity);

// Empties the window and sets the token state to that of a fresh input, lines from 1.
void lexer_start(Lexer* lexer);
// Frees what lexer_create made; closes nothing. A null lexer is ignored.
void lexer_destroy(Lexer* lexer);

inline Lexer* lexer_of(XML_FILE* file) { return reinterpret_cast<Lexer*>(file); }

// Reads the next token into `buffer`, a caller's array of `capacity` bytes, stores a zero byte
// behind it and returns its length n, 0 <= n <= capacity - 1. Zero bytes of the input are
// stored and counted like any other byte, so n may exceed strlen(buffer). The bytes behind
// the zero byte may have been written too: all `capacity` bytes are the reader's to use, and
// it copies in blocks.
//
// A token is a tag (from '<' to the '>' that ends it), a comment (a tag that starts with
// "<!--", closed by a '>' after "--", one token per input line), or the text between them:
// a text token ends before a '<', after a line feed, or at the end of input. CR LF and a
// lone CR both arrive as one line feed; a line feed is only ever a token's last byte.
//
// Sets *lexer->token for the token. At the end of input it returns 0 with at_eof set, and
// does so again on every later call. With a capacity of 1 or less, or a null buffer, it reads
// nothing and returns 0 flagged truncated (buffer[0] is written only when the capacity is
// exactly 1). With debug bit 0x20 every token attempt is traced on lexer->trace.
int lexer_next_token(Lexer* lexer, char* buffer, int capacity);

// What a call without a source gives: with a capacity of 1 or less, or a null buffer, nothing
// is read and 0 is returned flagged truncated, as lexer_next_token does; otherwise the end of
// input. Touches only `token`, and buffer[0] where the capacity allows.
int token_without_source(TokenState& token, char* buffer, int capacity);
