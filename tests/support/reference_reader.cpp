// SPDX-License-Identifier: MIT
// reference_reader.cpp - the token reader, one decision per function, nothing clever.
//
// A call builds one token in the caller's buffer. Each byte taken from the source is either
// a line end, the end of input or the token's delimiter ('>' inside a tag, '<' outside),
// which may end the token, or an ordinary byte, which is stored unless a long-token cut
// ends the token first. Every check below looks at the token as stored so far and, where
// it needs to look back, scans the buffer again from the start.
#include "support/reference_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/settings.h"
#include "program/token_state.h"

namespace {

constexpr int end_of_input = -1;
constexpr int no_ending_byte = -1;

// Input bytes taken and not given back, and where the current line began: every byte goes
// through take_byte and give_back, so the count is this reader's own.
struct ByteCount {
    std::int64_t taken = 0;
    std::int64_t line_start = 0;
    ReferencePosition token;  // of the token returned last
};
ByteCount counted;

int take_byte(XML_FILE* file) {
    const int ch = XML_getc(file);
    if (ch != end_of_input) ++counted.taken;
    return ch;
}

void give_back(int ch, XML_FILE* file) {
    if (ch == end_of_input || file->pos <= 0) return;  // as XML_ungetc: nothing is given back
    XML_ungetc(ch, file);
    --counted.taken;
}

// Where a long token may or must be cut; all three follow from the caller's capacity.
struct Marks {
    int length_limit;  // the most bytes a token holds; reaching it cuts the token
    int two_thirds;    // past this a blank, tab or form feed cuts the token
    int six_sevenths;  // past this an open double quote no longer keeps a blank from cutting
};

// The products are taken in 64 bits so that huge capacities do not overflow.
Marks marks_for(int capacity) {
    const std::int64_t c = capacity;
    return {capacity - 1, static_cast<int>((2 * c) / 3), static_cast<int>((6 * c) / 7)};
}

// The token under construction: buffer[0] .. buffer[n - 1] are stored.
struct Token {
    char* buffer;
    int capacity;
    Marks marks;
    int n;

    unsigned char at(int i) const { return static_cast<unsigned char>(buffer[i]); }
};

// What a check makes of the byte in hand.
enum class Verdict {
    not_concerned,   // the check does not apply; the next one decides
    ordinary,        // the byte (perhaps changed) is stored as part of the token
    ends_token,      // the token ends; the byte in hand is its ending byte, if it is one
    ends_bare,       // the token ends and nothing is appended
};

// Tab, line feed, vertical tab, form feed, carriage return and blank; nothing else.
bool is_ascii_white(unsigned char b) { return (b >= 0x09 && b <= 0x0D) || b == ' '; }

// A cut past two thirds happens only at these; line feeds are dealt with before.
bool is_cutting_blank(int ch) { return ch == ' ' || ch == '\t' || ch == '\f'; }

// Index of the first copy of `pattern` that lies wholly in buffer[from .. n - 1], or -1.
int find_in_token(const Token& tok, int from, const char* pattern) {
    const int length = static_cast<int>(std::strlen(pattern));
    for (int p = from; p + length <= tok.n; ++p) {
        if (std::memcmp(tok.buffer + p, pattern, static_cast<std::size_t>(length)) == 0) return p;
    }
    return -1;
}

// A capacity of 1 or less, or no buffer: nothing is read, the call reports an empty cut.
// buffer[0] is only written when it exists, that is when the capacity is exactly 1.
int refuse_tiny_buffer(char* buffer, int capacity) {
    if (buffer != nullptr && capacity >= 1) buffer[0] = 0;
    xml_truncated = 1;
    xml_continued = 0;
    xml_is_tag = 0;
    return 0;
}

// A new token takes over the tag state; it continues the previous one if that was cut, and
// only a continuation stays in a comment.
void start_token() {
    xml_is_tag = xml_in_tag;
    xml_continued = xml_truncated;
    if (xml_continued == 0) xml_in_comment = 0;
    xml_truncated = 0;
}

// CR LF and a lone CR both become one line feed; the byte after a lone CR is given back.
// Every line feed taken counts a line.
int fold_line_end(int ch, XML_FILE* file) {
    if (ch == '\r') {
        const int next = take_byte(file);
        if (next != '\n') give_back(next, file);
        ch = '\n';
    }
    if (ch == '\n') {
        ++xml_next_line;
        counted.line_start = counted.taken;  // the next line begins behind the line end
    }
    return ch;
}

// A line feed inside a tag (not a comment) keeps the tag on one record line: it becomes a
// blank, unless the tag is already past two thirds of the buffer, where it cuts the tag.
Verdict line_feed_in_tag(const Token& tok, int& ch) {
    if (xml_in_tag != 1 || ch != '\n' || xml_in_comment != 0) return Verdict::not_concerned;
    if (tok.n < tok.marks.two_thirds) {
        ch = ' ';
        return Verdict::ordinary;
    }
    xml_truncated = 1;
    return Verdict::ends_token;
}

// A '>' closes a comment only when "--" comes before it, white space allowed in between.
// The look-back stays inside this token and does not skip white space at buffer[0..1].
Verdict comment_needs_dashes_before_gt(const Token& tok, int ch) {
    if (ch != '>' || xml_in_comment != 1) return Verdict::not_concerned;
    int k = tok.n - 1;
    while (k > 1 && is_ascii_white(tok.at(k))) --k;
    if (k >= 1 && tok.at(k) == '-' && tok.at(k - 1) == '-') return Verdict::ends_token;
    return Verdict::ordinary;
}

// A comment is listed one line per token: a line end, or the end of input, cuts it and the
// comment goes on in the next token.
Verdict line_end_in_comment(int) {
    if (xml_in_comment != 1) return Verdict::not_concerned;
    xml_truncated = 1;
    return Verdict::ends_token;
}

// Whether the token holds a "<!--#" that no "-->" behind it closes. The tag's own '<' is not
// looked at, except in a continuation, whose first byte is an ordinary one.
bool directive_left_open(const Token& tok) {
    int from = xml_continued == 1 ? 0 : 1;
    for (;;) {
        const int open = find_in_token(tok, from, "<!--#");
        if (open < 0) return false;
        const int close = find_in_token(tok, open + 5, "-->");
        if (close < 0) return true;
        from = close + 3;
    }
}

// Inside a tag that is not a comment, the '>' of an open directive's "-->" belongs to the
// directive, so the tag goes on. The two dashes must come right before the '>'.
Verdict gt_after_open_directive(const Token& tok, int ch) {
    if (ch != '>' || xml_in_tag != 1) return Verdict::not_concerned;
    if (directive_left_open(tok) && tok.n >= 2 && tok.at(tok.n - 2) == '-' &&
        tok.at(tok.n - 1) == '-') {
        return Verdict::ordinary;
    }
    return Verdict::ends_token;
}

// A line end, the end of input or the delimiter: the first check that applies decides,
// and when none does the byte ends the token.
Verdict decide_delimiter(const Token& tok, int& ch) {
    Verdict v = line_feed_in_tag(tok, ch);
    if (v == Verdict::not_concerned) v = comment_needs_dashes_before_gt(tok, ch);
    if (v == Verdict::not_concerned) v = line_end_in_comment(ch);
    if (v == Verdict::not_concerned) v = gt_after_open_directive(tok, ch);
    if (v == Verdict::not_concerned) v = Verdict::ends_token;
    return v;
}

// A comment cut by the length limit must not end in a lone '-': it could be the first half
// of the closing "--". Such a '-' about to become the last or last-but-one byte is given
// back and starts the next token, which continues the comment.
Verdict hold_back_dash_at_buffer_end(const Token& tok, int ch, XML_FILE* file) {
    if (ch != '-' || xml_in_comment != 1 || tok.n < 1) return Verdict::not_concerned;
    if (tok.n != tok.capacity - 3 && tok.n != tok.capacity - 2) return Verdict::not_concerned;
    if (tok.at(tok.n - 1) == '-') return Verdict::not_concerned;
    give_back(ch, file);
    xml_truncated = 1;
    return Verdict::ends_bare;
}

// Whether the token so far holds an odd number of double quotes, i.e. a quoted value is open.
bool double_quote_open(const Token& tok) {
    int quotes = 0;
    for (int i = 0; i < tok.n; ++i) {
        if (tok.at(i) == '"') ++quotes;
    }
    return quotes % 2 == 1;
}

// Past two thirds of the buffer a long token is cut behind the next blank, tab or form feed,
// so that it breaks between words rather than at the length limit. Up to six sevenths a
// blank inside an open double-quoted value does not cut. Only tags and comments are flagged
// as cut: the text that follows a cut text token is simply the next text token.
Verdict cut_at_blank_past_two_thirds(const Token& tok, int ch) {
    if (tok.n <= tok.marks.two_thirds || !is_cutting_blank(ch)) return Verdict::not_concerned;
    if (tok.n <= tok.marks.six_sevenths && double_quote_open(tok)) return Verdict::ordinary;
    if (xml_in_tag == 1) xml_truncated = 1;
    return Verdict::ends_token;
}

// An ordinary byte: the long-token cuts get their say before it is stored.
Verdict decide_ordinary(const Token& tok, int ch, XML_FILE* file) {
    Verdict v = hold_back_dash_at_buffer_end(tok, ch, file);
    if (v == Verdict::not_concerned) v = cut_at_blank_past_two_thirds(tok, ch);
    if (v == Verdict::not_concerned) v = Verdict::ordinary;
    return v;
}

// A tag whose first four bytes are "<!--" is a comment. Decided once, at the fourth byte of
// a tag's first token; continuations keep what was decided.
void detect_comment_start(const Token& tok) {
    if (tok.n != 4 || xml_is_tag != 1 || xml_continued != 0) return;
    xml_in_comment = std::memcmp(tok.buffer, "<!--", 4) == 0 ? 1 : 0;
}

// Stores the byte; returns true when the token has reached the length limit and is cut.
bool store_byte(Token& tok, int ch) {
    tok.buffer[tok.n] = static_cast<char>(ch);
    ++tok.n;
    detect_comment_start(tok);
    if (tok.n == tok.marks.length_limit) {
        xml_truncated = 1;
        return true;
    }
    return false;
}

void trace_token(const Token& tok) {
    if ((debug_level & 0x20) != 0) {  // the debug bit that traces every token attempt
        std::printf("XML_gets: l=%d s=\"%s\"\n", tok.n, tok.buffer);
    }
}

// Ends the token. A '<' that ends a text token is given back to begin the tag; any other
// ending byte is appended, and a '>' appended to a token that is not cut leaves the tag.
void end_token(Token& tok, int ending, bool at_input_end, XML_FILE* file) {
    if (ending == '<' && xml_in_tag != 1) {
        xml_in_tag = 1;
        give_back('<', file);
    } else if (ending != no_ending_byte) {
        tok.buffer[tok.n] = static_cast<char>(ending);
        ++tok.n;
        if (ending == '>' && xml_truncated == 0) xml_in_tag = 0;
    }
    xml_at_eof = at_input_end && tok.n == 0 ? 1 : 0;
    tok.buffer[tok.n] = 0;
    trace_token(tok);
}

// Takes bytes until the token ends, then ends it.
void read_token(Token& tok, XML_FILE* file) {
    const int delimiter = xml_in_tag == 1 ? '>' : '<';
    for (;;) {
        int ch = take_byte(file);
        if (ch == end_of_input || ch == '\r' || ch == '\n' || ch == delimiter) {
            ch = fold_line_end(ch, file);
            if (decide_delimiter(tok, ch) == Verdict::ends_token) {
                end_token(tok, ch, ch == end_of_input, file);
                return;
            }
        }
        switch (decide_ordinary(tok, ch, file)) {
        case Verdict::ends_token:
            end_token(tok, ch, false, file);
            return;
        case Verdict::ends_bare:
            end_token(tok, no_ending_byte, false, file);
            return;
        default:
            break;
        }
        if (store_byte(tok, ch)) {
            end_token(tok, no_ending_byte, false, file);
            return;
        }
    }
}

}  // namespace

int reference_fgets(char* buffer, int capacity, XML_FILE* file) {
    xml_line = xml_next_line;
    if (capacity <= 1 || buffer == nullptr) return refuse_tiny_buffer(buffer, capacity);
    Token tok{buffer, capacity, marks_for(capacity), 0};
    for (;;) {
        tok.n = 0;
        // The token begins at the first byte not taken yet: a skipped empty one, or the end
        // of input, there too.
        counted.token = {counted.taken, counted.taken - counted.line_start + 1};
        start_token();
        read_token(tok, file);
        // A '<' right at the start of a text token leaves an empty text token: never returned.
        const bool empty_text = tok.n == 0 && xml_is_tag == 0 && xml_continued == 0 &&
                                xml_at_eof == 0;
        if (!empty_text) break;
    }
    // A comment is reported as a comment, not as a tag, though the reader stays in the tag.
    if (xml_is_tag == 1 && xml_in_comment == 1) xml_is_tag = 0;
    return tok.n;
}

ReferencePosition reference_position() { return counted.token; }

void reference_start_positions() { counted = ByteCount{}; }
