// SPDX-License-Identifier: MIT
// page_text.cpp - the tokens of a page turned into its text: each tag looked up once, each
// text token decoded only when it holds a reference, the structure kept as a few counts.
#include "listing/page_text.h"

#include <cstring>

#include "tokenizer/markup_tags.h"

namespace {

constexpr bool is_html_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool same_name(const unsigned char* bytes, const unsigned char* lower, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (ascii_lower(bytes[i]) != lower[i]) return false;
    }
    return true;
}

}  // namespace

void PageText::take_any(const TokenSpan& token) {
    take_other(token);
    note_state();
}

void PageText::take_other(const TokenSpan& token) {
    if (token.length == 0) return;  // the empty rest of a cut text
    const auto* bytes = reinterpret_cast<const unsigned char*>(token.bytes);
    std::size_t n = token.length;
    if (token.kind == token_text) {
        // The page's parser drops one line feed right after <pre>, <listing> or <textarea>.
        if (drop_line_feed_ && bytes[0] == '\n') {
            ++bytes;
            --n;
        }
        drop_line_feed_ = false;
        text(bytes, n, token.flags);
        return;
    }
    drop_line_feed_ = false;
    end_reference();  // a tag or comment ends any reference held
    if ((token.flags & token_continued) != 0) {
        // The rest of a cut tag or comment: text when its start was, otherwise nothing.
        if (continued_text_) text(bytes, n, token.flags);
        continued_text_ = continued_text_ && (token.flags & token_truncated) != 0;
        return;
    }
    continued_text_ = false;
    if (raw_ != Raw::none) {
        raw_markup(token);
        return;
    }
    if (token.kind == token_tag) markup(bytes, n, token.flags);
}

bool PageText::finish() {
    end_reference();
    return lines_.finish();
}

void PageText::text(const unsigned char* bytes, std::size_t n, unsigned flags) {
    if (hidden()) return;
    switch (raw_) {
    case Raw::none:
        decoded(bytes, n, flags, pre_depth_ > 0);
        return;
    case Raw::textarea:
        decoded(bytes, n, flags, true);
        return;
    case Raw::xmp:
        lines_.collapsed(bytes, n);
        return;
    case Raw::plaintext:
        lines_.preserved(bytes, n);
        return;
    case Raw::hidden:
        return;
    }
}

// Text with its references decoded; a reference cut at the end of a token cut for its
// length is held and decoded with the next one.
void PageText::decoded(const unsigned char* bytes, std::size_t n, unsigned flags, bool preserve) {
    if (!decoder_.holds_reference()) {
        // Most text holds no reference: it is written as it is, up to the first '&'. A third
        // of a page's texts are a lone line feed between tags.
        if (!preserve && n == 1 && (bytes[0] == '\n' || bytes[0] == ' ')) {
            lines_.blank();
            return;
        }
        if (!preserve) {
            const std::size_t plain = lines_.collapsed_to_reference(bytes, n);
            if (plain == n) return;
            bytes += plain;
            n -= plain;
        } else if (std::memchr(bytes, '&', n) == nullptr) {
            lines_.preserved(bytes, n);
            return;
        }
    }
    decode(bytes, n, flags, preserve);
}

void PageText::decode(const unsigned char* bytes, std::size_t n, unsigned flags, bool preserve) {
    std::size_t written = 0;
    decoder_.decode(bytes, n, (flags & token_truncated) == 0, reinterpret_cast<char*>(decoded_), sizeof decoded_,
                    &written);
    reference_preserved_ = preserve;
    emit(decoded_, written, preserve);
    note_state();
}

void PageText::end_reference() {
    if (!decoder_.holds_reference()) return;
    std::size_t written = 0;
    decoder_.decode(nullptr, 0, true, reinterpret_cast<char*>(decoded_), sizeof decoded_, &written);
    emit(decoded_, written, reference_preserved_);
}

void PageText::emit(const unsigned char* bytes, std::size_t n, bool preserve) {
    if (preserve) {
        lines_.preserved(bytes, n);
    } else {
        lines_.collapsed(bytes, n);
    }
}

// A '<' followed by neither a letter nor "/", "!" or "?": no tag but text.
void PageText::odd_markup(const unsigned char* bytes, std::size_t n, unsigned flags) {
    text(bytes, n, flags);
    continued_text_ = (flags & token_truncated) != 0;
    note_state();
}

void PageText::start_tag(TextElement element, const unsigned char* name, std::size_t length) {
    if (element == TextElement::hidden_raw) {
        enter_raw(Raw::hidden, name, length);
        return;
    }
    if (element == TextElement::hidden_template) {
        ++template_depth_;
        return;
    }
    if (template_depth_ > 0) {
        // Hidden, but what ends a raw element still counts.
        if (element == TextElement::textarea || element == TextElement::xmp) enter_raw(Raw::hidden, name, length);
        if (element == TextElement::plaintext) enter_raw(Raw::hidden, name, 0);
        return;
    }
    switch (element) {
    case TextElement::inline_element:
    case TextElement::hidden_raw:
    case TextElement::hidden_template:
        return;
    case TextElement::block:
        lines_.line_break();
        return;
    case TextElement::block_closing_p:
        close_p();
        lines_.line_break();
        return;
    case TextElement::paragraph:
        close_p();
        lines_.blank_line();
        p_open_ = true;
        return;
    case TextElement::heading:
        close_p();
        lines_.blank_line();
        return;
    case TextElement::list:
        close_p();
        if (list_depth_++ == 0) {
            lines_.blank_line();
        } else {
            lines_.line_break();
        }
        return;
    case TextElement::preformatted:
        close_p();
        lines_.line_break();
        ++pre_depth_;
        drop_line_feed_ = true;
        return;
    case TextElement::table:
        close_p();
        lines_.line_break();
        push_table();
        return;
    case TextElement::row:
        lines_.line_break();
        row_ = Row{0, true};
        return;
    case TextElement::cell:
        // A cell outside any row begins one, as the page's parser makes one around it.
        if (!row_.open) {
            lines_.line_break();
            row_ = Row{0, true};
        }
        if (row_.cells++ > 0) lines_.tab();
        return;
    case TextElement::line_break:
        lines_.forced_break();
        return;
    case TextElement::textarea:
        lines_.line_break();
        enter_raw(Raw::textarea, name, length);
        drop_line_feed_ = true;
        return;
    case TextElement::xmp:
        close_p();
        lines_.line_break();
        enter_raw(Raw::xmp, name, length);
        return;
    case TextElement::plaintext:
        close_p();
        lines_.line_break();
        enter_raw(Raw::plaintext, name, 0);
        return;
    }
}

void PageText::end_tag(TextElement element) {
    if (element == TextElement::hidden_template) {
        if (template_depth_ > 0) --template_depth_;
        return;
    }
    if (template_depth_ > 0) return;
    switch (element) {
    case TextElement::inline_element:
    case TextElement::hidden_raw:
    case TextElement::hidden_template:
    case TextElement::cell:
        return;
    case TextElement::paragraph:
        // Even with no p open: the page's parser makes an empty one.
        p_open_ = false;
        lines_.blank_line();
        return;
    case TextElement::heading:
        close_p();
        lines_.blank_line();
        return;
    case TextElement::list:
        close_p();
        if (list_depth_ > 0) --list_depth_;
        if (list_depth_ == 0) {
            lines_.blank_line();
        } else {
            lines_.line_break();
        }
        return;
    case TextElement::preformatted:
        if (pre_depth_ > 0) --pre_depth_;
        close_p();
        lines_.line_break();
        return;
    case TextElement::table:
        close_p();
        lines_.line_break();
        pop_table();
        return;
    case TextElement::row:
        row_.open = false;
        lines_.line_break();
        return;
    case TextElement::line_break:
        // </br> is read as <br>.
        lines_.forced_break();
        return;
    case TextElement::block:
    case TextElement::block_closing_p:
    case TextElement::textarea:
    case TextElement::xmp:
    case TextElement::plaintext:
        close_p();
        lines_.line_break();
        return;
    }
}

void PageText::close_p() {
    if (!p_open_) return;
    p_open_ = false;
    lines_.blank_line();
}

void PageText::push_table() {
    if (table_depth_ < table_depth_most) tables_[table_depth_] = row_;
    ++table_depth_;
    row_ = Row{};
}

void PageText::pop_table() {
    if (table_depth_ == 0) return;
    --table_depth_;
    row_ = table_depth_ < table_depth_most ? tables_[table_depth_] : Row{};
}

void PageText::enter_raw(Raw kind, const unsigned char* name, std::size_t length) {
    raw_ = kind;
    raw_name_length_ = length <= text_element_name_most ? length : 0;
    for (std::size_t i = 0; i < raw_name_length_; ++i) raw_name_[i] = ascii_lower(name[i]);
}

// A tag or comment within raw content: its end tag ends it; anything else is its text.
void PageText::raw_markup(const TokenSpan& token) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(token.bytes);
    const std::size_t n = token.length;
    if (token.kind == token_tag && ends_raw(bytes, n)) {
        raw_ = Raw::none;
        markup(bytes, n, token.flags);
        return;
    }
    if (hidden()) {
        // Cut by rules that know no raw content, an end tag may hide inside a longer tag or
        // comment ("<b</script>"): it ends the element there all the same.
        if (raw_ == Raw::hidden && holds_raw_end(bytes, n)) raw_ = Raw::none;
        return;
    }
    text(bytes, n, token.flags);
    continued_text_ = (token.flags & token_truncated) != 0;
}

// Whether the tag is "</NAME" followed by a blank, '/', '>' or its end.
bool PageText::ends_raw(const unsigned char* bytes, std::size_t n) const {
    const std::size_t length = raw_name_length_;
    if (length == 0 || n < length + 2 || bytes[0] != '<' || bytes[1] != '/') return false;
    if (!same_name(bytes + 2, raw_name_, length)) return false;
    if (n == length + 2) return true;
    const unsigned char after = bytes[length + 2];
    return is_html_blank(after) || after == '/' || after == '>';
}

bool PageText::holds_raw_end(const unsigned char* bytes, std::size_t n) const {
    for (std::size_t at = 1; at < n; ++at) {
        if (bytes[at] == '<' && ends_raw(bytes + at, n - at)) return true;
    }
    return false;
}
