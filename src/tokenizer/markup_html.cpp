// SPDX-License-Identifier: MIT
#include "tokenizer/markup_html.h"

#include <cstring>

#include "tokenizer/markup_tags.h"

namespace {

// Whether the `length` bytes at `bytes` are `word`, ASCII letters in either case.
bool equals_folded(const unsigned char* bytes, int length, const char* word) {
    for (int i = 0; i < length; ++i) {
        // Only the input side is folded, so `word` must be in lower case. The zero test comes
        // first, so a word shorter than `length` fails before anything behind its end is read.
        if (word[i] == 0 || ascii_lower(bytes[i]) != static_cast<unsigned char>(word[i])) return false;
    }
    // The word must end here too, or "scr" would pass for "script".
    return word[length] == 0;
}

// Whether the bytes begin with `word`, which must be in lower case when `folded`. Fewer bytes than
// the word has is a plain no, so the end of the input needs no test by the caller.
bool starts_with(const unsigned char* bytes, int count, const char* word, bool folded) {
    const int length = static_cast<int>(std::strlen(word));
    if (count < length) return false;
    if (folded) return equals_folded(bytes, length, word);
    return std::memcmp(bytes, word, static_cast<std::size_t>(length)) == 0;
}

bool name_is(const MarkupState& m, const char* word) {
    // The length is tested first: a name marked as longer than the buffer matches nothing, and the
    // comparison stays inside `name`.
    return m.name_length <= MarkupState::name_room &&
           equals_folded(reinterpret_cast<const unsigned char*>(m.name), m.name_length, word);
}

bool ends_end_tag_name(unsigned char c) { return is_markup_space(c) || c == '/' || c == '>'; }

// Script data's escapes, one byte at a time. A state that gives a byte back to another takes
// it there at once.
ScriptState script_after(const MarkupState& m, unsigned char c) {
    using S = ScriptState;
    // The name as it stood before `c`, for the two states where `c` may end it. keep_temporary
    // stores it in lower case, so "SCRIPT" matches as well.
    const bool temporary_is_script = m.temporary_length == 6 && std::memcmp(m.temporary, "script", 6) == 0;
    switch (m.script) {
        case S::data: return c == '<' ? S::less_than : S::data;
        // From data, "<!--" runs less_than, escape_start, escape_start_dash, escaped_dash_dash.
        // Its own dashes count towards "-->", so a '>' right behind it leads back to data.
        case S::less_than:
            if (c == '!') return S::escape_start;
            return c == '<' ? S::less_than : S::data;  // "</" ends script data only as its end tag
        case S::escape_start:
            if (c == '-') return S::escape_start_dash;
            return c == '<' ? S::less_than : S::data;
        case S::escape_start_dash:
            if (c == '-') return S::escaped_dash_dash;
            return c == '<' ? S::less_than : S::data;
        case S::escaped:
        case S::escaped_dash:
            if (c == '-') return m.script == S::escaped ? S::escaped_dash : S::escaped_dash_dash;
            return c == '<' ? S::escaped_less_than : S::escaped;
        case S::escaped_dash_dash:
            if (c == '-') return S::escaped_dash_dash;
            if (c == '>') return S::data;
            return c == '<' ? S::escaped_less_than : S::escaped;
        case S::escaped_less_than:
            if (is_ascii_letter(c)) return S::double_escape_start;
            if (c == '-') return S::escaped_dash;
            return c == '<' ? S::escaped_less_than : S::escaped;
        // In escaped data "<script>" collects six letters and its '>' leads to double_escaped;
        // "<scripts>" has seven and falls back to escaped.
        case S::double_escape_start:
            if (ends_end_tag_name(c)) return temporary_is_script ? S::double_escaped : S::escaped;
            if (is_ascii_letter(c)) return S::double_escape_start;
            if (c == '-') return S::escaped_dash;
            return c == '<' ? S::escaped_less_than : S::escaped;
        case S::double_escaped:
        case S::double_escaped_dash:
            if (c == '-') return m.script == S::double_escaped ? S::double_escaped_dash : S::double_escaped_dash_dash;
            return c == '<' ? S::double_escaped_less_than : S::double_escaped;
        case S::double_escaped_dash_dash:
            if (c == '-') return S::double_escaped_dash_dash;
            if (c == '>') return S::data;
            return c == '<' ? S::double_escaped_less_than : S::double_escaped;
        case S::double_escaped_less_than:
            if (c == '/') return S::double_escape_end;
            if (c == '-') return S::double_escaped_dash;
            return c == '<' ? S::double_escaped_less_than : S::double_escaped;
        // The way back: "</script>" in double-escaped data leads to escaped, not to data, so a
        // further "</script" is what ends the element.
        case S::double_escape_end:
            if (ends_end_tag_name(c)) return temporary_is_script ? S::escaped : S::double_escaped;
            if (is_ascii_letter(c)) return S::double_escape_end;
            if (c == '-') return S::double_escaped_dash;
            return c == '<' ? S::double_escaped_less_than : S::double_escaped;
    }
    return S::data;
}

// The name behind "<" or "</" in escaped script data, which "script" turns into or out of
// double-escaped data.
void keep_temporary(MarkupState& m, ScriptState before, ScriptState after, unsigned char c) {
    // True only on the step into a name, not while it goes on, so the letters gather. Going in,
    // that byte is the first letter and is stored below; coming out it is the '/', which is not.
    const bool name_starts = (before == ScriptState::escaped_less_than && after == ScriptState::double_escape_start) ||
                             (before == ScriptState::double_escaped_less_than && after == ScriptState::double_escape_end);
    if (name_starts) m.temporary_length = 0;
    if (after != ScriptState::double_escape_start && after != ScriptState::double_escape_end) return;
    if (!is_ascii_letter(c)) return;
    if (m.temporary_length < MarkupState::name_room) {
        m.temporary[m.temporary_length++] = static_cast<char>(ascii_lower(c));
    } else {
        m.temporary_length = MarkupState::name_too_long;
    }
}

// A "<" and these bytes: the appropriate end tag of the raw text, that is, the name of the
// start tag that began it and a byte that ends a tag name.
bool ends_raw_text(const MarkupState& m, const unsigned char* ahead, int count) {
    // A '/', the name and one byte behind it: "script" needs 8 bytes, "noframes" 10, which is all
    // of html_look_ahead. An end tag that the input breaks off right after its name therefore
    // stays text. `end_name` has to be in lower case, as only the input is folded.
    const int length = m.end_length;
    return count >= length + 2 && ahead[0] == '/' && equals_folded(ahead + 1, length, m.end_name) &&
           ends_end_tag_name(ahead[length + 1]);
}

// Called once name_is has matched, so `name_length` is a true length and the copy fits. The name
// is kept apart because ends_raw_text needs it for as long as the content lasts.
void enter_content(MarkupState& m, Content content) {
    m.content = content;
    m.script = ScriptState::data;
    std::memcpy(m.end_name, m.name, m.name_length);
    m.end_name[m.name_length] = 0;
    m.end_length = m.name_length;
}

}  // namespace

bool html_lt_may_begin_markup(const MarkupState& m) {
    switch (m.content) {
        // No '<' gets as far as html_markup_at, so no end tag leaves plaintext.
        case Content::plaintext: return false;
        case Content::script: {
            // Only a trial step: `m.script` stays as it is, and html_text_byte takes the '<' for
            // real if it proves to be text. In double-escaped data the step gives
            // double_escaped_less_than, so "</script>" there closes nothing.
            const ScriptState after = script_after(m, '<');
            return after == ScriptState::less_than || after == ScriptState::escaped_less_than;
        }
        default: return true;
    }
}

Markup html_markup_at(MarkupState& m, const unsigned char* ahead, int count) {
    if (m.content != Content::data) {
        // In raw text even "<b>" or "<!--" is text; the one markup possible is the matching end
        // tag.
        if (!ends_raw_text(m, ahead, count)) return Markup::none;
        m.content = Content::data;
        begin_markup(m, Markup::end_tag, 2);
        return Markup::end_tag;
    }
    if (count == 0) return Markup::none;
    Markup open = Markup::none;
    // Bytes, the '<' included, that the reader stores without showing them to html_markup_byte.
    // Too small a count would let the opening's own bytes act on the state.
    int opening = 1;
    const unsigned char c = ahead[0];
    if (is_ascii_letter(c)) {
        open = Markup::start_tag;
    } else if (c == '/') {
        // "</" at the end of the input is text; "</>" and "</" before anything else but a
        // letter are a bogus comment to the first '>'.
        if (count == 1) return Markup::none;
        // For "</>" the opening is "</", and the '>' then closes the bogus comment at once.
        open = is_ascii_letter(ahead[1]) ? Markup::end_tag : Markup::bogus_comment;
        opening = 2;
    } else if (c == '!') {
        if (starts_with(ahead + 1, count - 1, "--", false)) {
            open = Markup::html_comment;
            opening = 4;
        } else if (starts_with(ahead + 1, count - 1, "doctype", true)) {
            open = Markup::html_doctype;
            opening = 9;
        } else if (m.foreign_depth > 0 && starts_with(ahead + 1, count - 1, "[CDATA[", false)) {
            // Outside svg and math the same bytes fall through to a bogus comment, which ends at
            // the first '>' rather than at "]]>".
            open = Markup::cdata;
            opening = 9;
        } else {
            open = Markup::bogus_comment;
            opening = 2;
        }
    } else if (c == '?') {
        // The '?' is left out of the opening, which does no harm: in a bogus comment only '>'
        // acts.
        open = Markup::bogus_comment;
    } else {
        return Markup::none;
    }
    begin_markup(m, open, opening);
    return open;
}

void html_text_byte(MarkupState& m, unsigned char c) {
    if (m.content != Content::script) return;
    // keep_temporary tells the start of a name from its middle by the step taken, so it needs the
    // state on both sides of it.
    const ScriptState before = m.script;
    m.script = script_after(m, c);
    keep_temporary(m, before, m.script, c);
}

bool html_markup_byte(MarkupState& m, unsigned char c) {
    using I = Inside;
    switch (m.open) {
        case Markup::start_tag:
        case Markup::end_tag: return tag_byte(m, c);
        case Markup::cdata: return cdata_byte(m, c);
        case Markup::html_comment: break;
        // Quotes are not followed here: a '>' inside a DOCTYPE's quoted identifier ends it.
        default: return c == '>';  // bogus comments and DOCTYPEs
    }
    // A comment: "<!-->", "<!--->", "-->" and "--!>" close it; "-- >" does not.
    switch (m.inside) {
        case I::comment_start:
            if (c == '>') return true;
            m.inside = c == '-' ? I::comment_start_dash : I::comment_body;
            break;
        // The two states differ only at '>': "<!--->" closes, while the "->" of "a->" is body.
        case I::comment_start_dash:
        case I::comment_end_dash:
            if (c == '>' && m.inside == I::comment_start_dash) return true;
            m.inside = c == '-' ? I::comment_end : I::comment_body;
            break;
        // Further dashes stay in this state, so "--->" closes as well.
        case I::comment_end:
            if (c == '>') return true;
            if (c == '!') {
                m.inside = I::comment_end_bang;
            } else if (c != '-') {
                m.inside = I::comment_body;
            }
            break;
        case I::comment_end_bang:
            if (c == '>') return true;
            // The dash counts as the first of a new pair: "--!-->" closes at its last byte.
            m.inside = c == '-' ? I::comment_end_dash : I::comment_body;
            break;
        default:
            if (c == '-') m.inside = I::comment_end_dash;
            break;
    }
    return false;
}

void html_markup_closed(MarkupState& m) {
    // The reader calls this before it resets `open`, so `open` and `name` still describe the tag
    // that closed.
    const bool svg_or_math = name_is(m, "svg") || name_is(m, "math");
    if (m.open == Markup::end_tag) {
        // A stray "</svg>" must not take the depth below zero. Both names share one counter, so
        // "</math>" also undoes an "<svg>".
        if (svg_or_math && m.foreign_depth > 0) --m.foreign_depth;
        return;
    }
    if (m.open != Markup::start_tag) return;
    if (svg_or_math) {
        // A self-closed one has no content to be foreign.
        if (!m.self_closed) ++m.foreign_depth;
        return;
    }
    // Inside foreign content a start tag switches nothing.
    if (m.foreign_depth > 0) return;
    // `self_closed` is not asked here: "<script/>" starts script data like "<script>".
    if (name_is(m, "script")) {
        enter_content(m, Content::script);
    } else if (name_is(m, "style") || name_is(m, "xmp") || name_is(m, "iframe") || name_is(m, "noembed") ||
               name_is(m, "noframes")) {
        // Raw text and RCDATA get the same boundaries in these functions: both run to the end tag
        // named in `end_name`.
        enter_content(m, Content::rawtext);
    } else if (name_is(m, "title") || name_is(m, "textarea")) {
        enter_content(m, Content::rcdata);
    } else if (name_is(m, "plaintext")) {
        enter_content(m, Content::plaintext);
    }
}
