// SPDX-License-Identifier: MIT
#include "tokenizer/markup_xml.h"

#include <cstring>

#include "tokenizer/markup_tags.h"

namespace {

// A byte that may start a name: an ASCII letter, '_', ':', or any byte of a multi-byte
// character, since every non-ASCII letter is one.
constexpr bool starts_name(unsigned char c) { return is_ascii_letter(c) || c == '_' || c == ':' || c >= 0x80; }

// The length is compared first, so memcmp reads no byte past `count`, and an opening cut short by
// the end of input does not match. Case counts: `!doctype` is not `!DOCTYPE`.
bool starts_with(const unsigned char* bytes, int count, const char* word) {
    const auto length = std::strlen(word);
    return count >= static_cast<int>(length) && std::memcmp(bytes, word, length) == 0;
}

// The DOCTYPE and its internal subset. Outside the subset its literals hold '>' and '['; inside
// it, a declaration's literals, a comment and a processing instruction hold ']' and quotes.
bool doctype_byte(MarkupState& m, unsigned char c) {
    using I = Inside;
    // In `[<!ENTITY b "]>">]>` the literal swallows the first `]>`; the next ']' goes back to
    // doctype, and only there does a '>' return true.
    switch (m.inside) {
        case I::doctype:
            if (c == '>') return true;
            if (c == '"') m.inside = I::doctype_double;
            if (c == '\'') m.inside = I::doctype_single;
            if (c == '[') m.inside = I::subset;
            break;
        case I::doctype_double:
            if (c == '"') m.inside = I::doctype;
            break;
        case I::doctype_single:
            if (c == '\'') m.inside = I::doctype;
            break;
        case I::subset_double:
            if (c == '"') m.inside = I::subset;
            break;
        case I::subset_single:
            if (c == '\'') m.inside = I::subset;
            break;
        case I::subset_lt:
            if (c == '!') {
                m.inside = I::subset_lt_bang;
            } else if (c == '?') {
                m.inside = I::subset_instruction;
            } else {
                m.inside = I::subset;
                // The byte opened neither a declaration nor an instruction, so it is read again as
                // a byte of the subset, where a quote, a ']' or another '<' still counts. The
                // state is set first, so the call lands in the default case and goes no deeper.
                return doctype_byte(m, c);
            }
            break;
        case I::subset_lt_bang:
            // For `<!ENTITY` the E leads back to the subset: a declaration has no state of its
            // own, and its '>' changes nothing there.
            m.inside = c == '-' ? I::subset_lt_bang_dash : I::subset;
            if (c != '-') return doctype_byte(m, c);
            break;
        case I::subset_lt_bang_dash:
            // The comment starts with no dash counted, so the '>' of `<!-->` does not end it.
            m.inside = c == '-' ? I::subset_comment : I::subset;
            if (c != '-') return doctype_byte(m, c);
            break;
        case I::subset_comment:
            if (c == '-') m.inside = I::subset_comment_dash;
            break;
        case I::subset_comment_dash: m.inside = c == '-' ? I::subset_comment_dashes : I::subset_comment; break;
        case I::subset_comment_dashes:
            // A third dash keeps the state, so `--->` ends the comment as well.
            if (c == '>') m.inside = I::subset;
            else if (c != '-') m.inside = I::subset_comment;
            break;
        case I::subset_instruction:
            if (c == '?') m.inside = I::subset_instruction_question;
            break;
        case I::subset_instruction_question:
            if (c == '>') m.inside = I::subset;
            else if (c != '?') m.inside = I::subset_instruction;
            break;
        default:  // the subset itself
            if (c == '"') m.inside = I::subset_double;
            if (c == '\'') m.inside = I::subset_single;
            if (c == '<') m.inside = I::subset_lt;
            if (c == ']') m.inside = I::doctype;
            break;
    }
    return false;
}

}  // namespace

// When the answer is none, `m` is left untouched, as begin_markup runs only once a kind is known.
Markup xml_markup_at(MarkupState& m, const unsigned char* ahead, int count) {
    if (count == 0) return Markup::none;
    Markup open = Markup::none;
    int opening = 1;
    const unsigned char c = ahead[0];
    if (starts_name(c)) {
        open = Markup::start_tag;
    } else if (c == '/') {
        // A `</` at the end of input, or before a byte that cannot start a name, is text.
        if (count < 2 || !starts_name(ahead[1])) return Markup::none;
        open = Markup::end_tag;
        opening = 2;
    } else if (c == '?') {
        open = Markup::instruction;  // its "?>" comes behind the "<?"
        opening = 2;
    } else if (starts_with(ahead, count, "!--")) {
        open = Markup::xml_comment;  // its "-->" comes behind the "<!--"
        // The '<' plus the three bytes matched. The states start behind them, so these dashes
        // cannot double as the closing ones.
        opening = 4;
    } else if (starts_with(ahead, count, "![CDATA[")) {
        open = Markup::cdata;
        opening = 9;
    } else if (starts_with(ahead, count, "!DOCTYPE")) {
        open = Markup::xml_doctype;
        opening = 9;
    } else {
        return Markup::none;
    }
    begin_markup(m, open, opening);
    return open;
}

// Relies on begin_markup having set `open` and an `inside` that fits it. A true result leaves
// `open` as it was, still naming the markup just closed.
bool xml_markup_byte(MarkupState& m, unsigned char c) {
    using I = Inside;
    switch (m.open) {
        case Markup::start_tag:
        case Markup::end_tag: return tag_byte(m, c);
        case Markup::cdata: return cdata_byte(m, c);
        case Markup::xml_doctype: return doctype_byte(m, c);
        case Markup::instruction:
            if (m.inside == I::instruction_question && c == '>') return true;
            m.inside = c == '?' ? I::instruction_question : I::instruction_body;
            return false;
        default:  // a comment
            if (m.inside == I::comment_end && c == '>') return true;
            if (c != '-') {
                m.inside = I::comment_body;
            } else {
                // The first dash leads to comment_end_dash, the second and any later one to
                // comment_end, so `--->` closes too.
                m.inside = m.inside == I::comment_body ? I::comment_end_dash : I::comment_end;
            }
            return false;
    }
}
