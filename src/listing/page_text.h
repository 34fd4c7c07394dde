// SPDX-License-Identifier: MIT
// page_text.h - the text a reader sees in a page, made from the page's tokens one at a time:
// hidden elements left out, references decoded, the blocks, rows and cells on lines of their
// own, whitespace collapsed. It keeps a few counts of open elements and one bounded stack of
// the tables within tables; nothing grows with the input.
#pragma once
#include <cstddef>
#include <cstdint>

#include "listing/text_elements.h"
#include "listing/text_lines.h"
#include "attributes/char_refs.h"
#include "tokenizer/markup_tags.h"
#include "tokenizer/token.h"

class PageText {
public:
    explicit PageText(TextSink sink) : lines_(sink) {}

    // One token of the page, in order, as the lexer cut it under the HTML rules. Inline for
    // the tokens most pages are made of: text outside any raw, hidden or preformatted
    // element, and whole tags there.
    void take(const TokenSpan& token) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(token.bytes);
        const std::size_t n = token.length;
        // Each read once, on its own: the lexer stores them one by one, and a read of both
        // at once would wait for those stores to reach the cache.
        const int kind = token.kind;
        const unsigned flags = token.flags;
        if (kind == token_text) {
            if (plain_text_) {
                // A third of a page's texts are a lone line feed between tags.
                if (n == 1 && (bytes[0] == '\n' || bytes[0] == ' ')) {
                    lines_.blank();
                    return;
                }
                // Most text holds no reference: it is written as it is, up to the first '&'.
                const std::size_t taken = lines_.collapsed_to_reference(bytes, n);
                if (taken < n) decode(bytes + taken, n - taken, flags, false);
                return;
            }
        } else if (kind == token_tag && plain_tags_ && n > 0 && (flags & token_continued) == 0) {
            markup(bytes, n, flags);
            return;
        }
        take_any(token);
    }
    // After the last token: ends the text and hands over what is held. False when the
    // caller's write function refused some bytes (then or before).
    bool finish();
    bool failed() const { return lines_.failed(); }
    int failure_errno() const { return lines_.failure_errno(); }

private:
    // An element whose content is no markup up to its end tag, and what becomes of it.
    enum class Raw : std::uint8_t { none, hidden, textarea, xmp, plaintext };
    // The cells of the row at hand, kept for a table within a cell.
    struct Row {
        std::int64_t cells = 0;
        bool open = false;
    };
    static constexpr int table_depth_most = 32;

    // Any token, and after it note_state; take_other does the work.
    void take_any(const TokenSpan& token);
    void take_other(const TokenSpan& token);
    void text(const unsigned char* bytes, std::size_t n, unsigned flags);
    void decoded(const unsigned char* bytes, std::size_t n, unsigned flags, bool preserve);
    // The same from an '&' on, or with a reference held: through the decoder.
    void decode(const unsigned char* bytes, std::size_t n, unsigned flags, bool preserve);
    void end_reference();
    void emit(const unsigned char* bytes, std::size_t n, bool preserve);
    void markup(const unsigned char* bytes, std::size_t n, unsigned flags);
    void odd_markup(const unsigned char* bytes, std::size_t n, unsigned flags);
    void raw_markup(const TokenSpan& token);
    void start_tag(TextElement element, const unsigned char* name, std::size_t length);
    void end_tag(TextElement element);
    void enter_raw(Raw kind, const unsigned char* name, std::size_t length);
    bool ends_raw(const unsigned char* bytes, std::size_t n) const;
    bool holds_raw_end(const unsigned char* bytes, std::size_t n) const;
    void close_p();
    void push_table();
    void pop_table();
    bool hidden() const { return raw_ == Raw::hidden || template_depth_ > 0; }
    // Sets plain_tags_ and plain_text_ anew; called after anything that may change them.
    void note_state() {
        plain_tags_ = raw_ == Raw::none && template_depth_ == 0 && !drop_line_feed_ && !continued_text_ &&
                      !decoder_.holds_reference();
        plain_text_ = plain_tags_ && pre_depth_ == 0;
    }

    TextLines lines_;
    CharRefDecoder decoder_{true};
    bool reference_preserved_ = false;  // how the reference held is written when it ends
    Raw raw_ = Raw::none;
    unsigned char raw_name_[text_element_name_most] = {};  // lower case; its end tag ends raw_
    std::size_t raw_name_length_ = 0;                      // 0: nothing ends it
    bool drop_line_feed_ = false;   // right after <pre>, <listing>, <textarea>
    bool continued_text_ = false;   // the rest of a cut tag is text, not ignored
    bool p_open_ = false;
    std::int64_t template_depth_ = 0;
    std::int64_t pre_depth_ = 0;
    std::int64_t list_depth_ = 0;
    std::int64_t table_depth_ = 0;
    Row row_;
    Row tables_[table_depth_most];  // the rows of the tables around, innermost last
    // Whether take's inline paths may take the next tag and the next text: no raw or template
    // content, reference held, cut markup or line feed to drop (and for text, no pre). Kept
    // by note_state, so that a token asks one flag rather than five counts.
    bool plain_tags_ = true;
    bool plain_text_ = true;
    unsigned char decoded_[token_buffer_bytes + token_buffer_bytes / 4 + 64];
};

// A tag outside raw content. '<' followed by a letter begins a start tag, "</" and a letter
// an end tag; "<!" and "<?" (DOCTYPEs, bogus comments) and "</" with anything else are
// hidden; a '<' followed by anything else is no tag at all but text.
inline void PageText::markup(const unsigned char* bytes, std::size_t n, unsigned flags) {
    const bool end = n > 1 && bytes[1] == '/';
    const std::size_t from = end ? 2 : 1;
    // An ASCII letter, either case, in one compare.
    if (from >= n || static_cast<unsigned char>((bytes[from] | 0x20) - 'a') >= 26) {
        if (!end && (n < 2 || (bytes[1] != '!' && bytes[1] != '?'))) {
            odd_markup(bytes, n, flags);
        }
        return;
    }
    std::size_t length = 0;
    const TextElement element = text_element(bytes + from, n - from, &length);
    if (element == TextElement::inline_element) return;  // most tags: nothing to do
    if (end) {
        end_tag(element);
    } else {
        start_tag(element, bytes + from, length);
    }
    // Only the elements with content of their own change what take may take inline.
    constexpr unsigned changes_state = 1u << static_cast<int>(TextElement::preformatted) |
                                       1u << static_cast<int>(TextElement::hidden_template) |
                                       1u << static_cast<int>(TextElement::hidden_raw) |
                                       1u << static_cast<int>(TextElement::textarea) |
                                       1u << static_cast<int>(TextElement::xmp) |
                                       1u << static_cast<int>(TextElement::plaintext);
    if (((changes_state >> static_cast<int>(element)) & 1u) != 0) note_state();
}
