// SPDX-License-Identifier: MIT
#include "tokenizer/markup_tags.h"

// Only what belongs to one token is reset: the content model, the script state and foreign_depth
// stay as earlier tokens left them. The bytes of `name` stay too, so name_length alone tells which
// of them count.
void begin_markup(MarkupState& m, Markup open, int opening_bytes) {
    m.open = open;
    m.opening = static_cast<std::uint8_t>(opening_bytes);
    m.self_closed = false;
    m.name_length = 0;
    switch (open) {
        case Markup::start_tag:
        case Markup::end_tag: m.inside = Inside::tag_name; break;
        case Markup::html_comment: m.inside = Inside::comment_start; break;
        case Markup::xml_comment: m.inside = Inside::comment_body; break;
        case Markup::cdata: m.inside = Inside::cdata_body; break;
        case Markup::instruction: m.inside = Inside::instruction_body; break;
        case Markup::xml_doctype: m.inside = Inside::doctype; break;
        default: m.inside = Inside::up_to_gt; break;
    }
}

namespace {

// Ten bytes fit. An eleventh sets the length to 11, and from then on the first test fails, so it
// stays at 11 however long the name gets. A length of 11 is thus a mark, not a count of stored
// bytes.
void keep_name_byte(MarkupState& m, unsigned char c) {
    if (m.name_length < MarkupState::name_room) {
        m.name[m.name_length++] = static_cast<char>(ascii_lower(c));
    } else {
        m.name_length = MarkupState::name_too_long;
    }
}

// The state a byte that starts an attribute's name, or goes on with it, leads to.
Inside in_attribute_name(unsigned char c) {
    if (is_markup_space(c)) return Inside::after_attribute_name;
    if (c == '/') return Inside::self_closing;
    if (c == '=') return Inside::before_value;
    return Inside::attribute_name;
}

}  // namespace

bool tag_byte(MarkupState& m, unsigned char c) {
    // Tested before the states, since a '>' ends the tag in all but the two quoted ones, even
    // halfway through an attribute: `<a b=>` closes from before_value.
    if (c == '>') {
        switch (m.inside) {
            case Inside::double_quoted:
            case Inside::single_quoted: return false;
            default:
                // True for `<br/>`. False for `<br/ >`, where the space has moved the state on,
                // and for `<a b=c/>`, where the '/' belongs to the unquoted value.
                m.self_closed = m.inside == Inside::self_closing;
                return true;
        }
    }
    switch (m.inside) {
        case Inside::tag_name:
            if (is_markup_space(c)) {
                m.inside = Inside::before_attribute_name;
            } else if (c == '/') {
                m.inside = Inside::self_closing;
            } else {
                keep_name_byte(m, c);
            }
            break;
        case Inside::before_attribute_name:
        case Inside::self_closing:
        case Inside::after_quoted:
            // A '=' here starts a name; it ends one only behind a name.
            if (is_markup_space(c)) {
                m.inside = Inside::before_attribute_name;
            } else if (c == '/') {
                m.inside = Inside::self_closing;
            } else {
                // No space is needed behind a closing quote: in `a="1"b="2"` the b starts a name
                // at once.
                m.inside = Inside::attribute_name;
            }
            break;
        case Inside::attribute_name: m.inside = in_attribute_name(c); break;
        case Inside::after_attribute_name:
            // Blanks may stand before the '=', so `a = "1"` still reaches before_value; a letter
            // here starts the next attribute instead.
            if (!is_markup_space(c)) m.inside = in_attribute_name(c);
            break;
        case Inside::before_value:
            if (c == '"') {
                m.inside = Inside::double_quoted;
            } else if (c == '\'') {
                m.inside = Inside::single_quoted;
            } else if (!is_markup_space(c)) {
                m.inside = Inside::unquoted;
            }
            break;
        case Inside::double_quoted:
            if (c == '"') m.inside = Inside::after_quoted;
            break;
        case Inside::single_quoted:
            if (c == '\'') m.inside = Inside::after_quoted;
            break;
        case Inside::unquoted:
            // Quotes are plain bytes here, so `a=b"c>` ends at its '>'.
            if (is_markup_space(c)) m.inside = Inside::before_attribute_name;
            break;
        default: break;
    }
    return false;
}

bool cdata_byte(MarkupState& m, unsigned char c) {
    switch (m.inside) {
        case Inside::cdata_brackets:
            if (c == '>') return true;
            // A further ']' keeps the state, as only the last two brackets matter: `]]]>` closes
            // at its '>'.
            if (c != ']') m.inside = Inside::cdata_body;
            break;
        case Inside::cdata_bracket: m.inside = c == ']' ? Inside::cdata_brackets : Inside::cdata_body; break;
        default:
            if (c == ']') m.inside = Inside::cdata_bracket;
            break;
    }
    return false;
}

// Neither tag_byte nor doctype_byte closes a token from one of these states, so right after such a
// close the answer is false.
bool markup_quote_open(const MarkupState& m) {
    switch (m.inside) {
        case Inside::double_quoted:
        case Inside::single_quoted:
        case Inside::doctype_double:
        case Inside::doctype_single:
        case Inside::subset_double:
        case Inside::subset_single: return true;
        default: return false;
    }
}
