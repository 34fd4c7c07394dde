// SPDX-License-Identifier: MIT
// text_lines.h - the lines of a page's text as they are written: words with one separator
// between them, line breaks and blank lines asked for by the elements and merged, and the
// bytes gathered into a block that goes to the caller's write function when full.
#pragma once
#include <cstddef>
#include <cstdint>

// Where the text goes: the caller's function, with its context; not 0 means stop.
struct TextSink {
    int (*write)(void* context, const void* bytes, std::size_t size);
    void* context;
};

class TextLines {
public:
    explicit TextLines(TextSink sink) : sink_(sink) {}

    // What the elements ask for between the words; the strongest asked since the last word
    // wins, and none is written before the first word or after the last.
    void line_break() { if (breaks_ < 1) breaks_ = 1; }
    void blank_line() { breaks_ = 2; }
    // A br: a line break, or a blank line when a line break is already asked for.
    void forced_break() { breaks_ = breaks_ == 0 ? 1 : 2; }
    void tab() { separator_ = '\t'; }

    // Text whose whitespace collapses: a run of blanks is one separator between words.
    void collapsed(const unsigned char* bytes, std::size_t n);
    // Text written as it stands, whitespace and line feeds included.
    void preserved(const unsigned char* bytes, std::size_t n);

    // Ends the last line with a line feed and hands over what is held. False when a write was
    // refused, then or before.
    bool finish();
    bool failed() const { return failed_; }

private:
    static constexpr std::size_t block_bytes = 64 * 1024;

    // The line breaks or separator asked for before the next byte of text.
    void settle() {
        if (breaks_ != 0) {
            if (wrote_any_) {
                while (line_ends_ < breaks_) {
                    put('\n');
                    ++line_ends_;
                }
            }
            breaks_ = 0;
        } else if (separator_ != 0 && line_ends_ == 0) {
            put(static_cast<unsigned char>(separator_));
        }
        separator_ = 0;
    }
    void put(unsigned char byte) {
        if (used_ == block_bytes) hand_over();
        block_[used_++] = byte;
    }
    void put(const unsigned char* bytes, std::size_t n);
    void hand_over();

    TextSink sink_;
    bool failed_ = false;
    bool wrote_any_ = false;
    int breaks_ = 0;      // 0, 1 a line break, 2 a blank line: asked for before the next word
    char separator_ = 0;  // 0, ' ' or '\t': between this line's last word and the next
    int line_ends_ = 1;   // line feeds at the end of what is written (0: the line has text)
    std::size_t used_ = 0;
    unsigned char block_[block_bytes];
};
