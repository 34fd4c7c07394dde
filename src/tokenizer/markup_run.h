// SPDX-License-Identifier: MIT
// markup_run.h - runs of tokens under the HTML and XML rules, lexed straight out of the
// input's bytes at hand, as the run routine (simple_run.h) does under the listing rules: the
// stop masks of BlockMasks find each text's '<' or line feed and each markup's '>', and a
// tag's quoted values are skipped with one scan each; script data's escapes are followed at
// the few bytes that can move them. A token that a cut, a CR, a zero byte or a line end inside
// a comment could act on is left to the markup reader (markup_reader.cpp), which then takes it
// byte by byte; the run starts again behind it. The takers are those of lex_simple_run.
//
// Between two tokens the run keeps the lexer's MarkupState exactly as the markup reader
// would leave it, so that either may take the next token.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "tokenizer/block_masks.h"
#include "tokenizer/byte_scans.h"
#include "tokenizer/lexer.h"
#include "tokenizer/markup_html.h"
#include "tokenizer/markup_tags.h"
#include "tokenizer/markup_xml.h"
#include "tokenizer/tag_attributes.h"
#include "tokenizer/tag_masks.h"
#include "tokenizer/token.h"
#include "tokenizer/token_rules.h"
#include "tokenizer/xml_file.h"

// Whether the markup reader stands between two tokens, so that a run may take the next: no
// markup under way, or markup begun at the next byte by the text just returned (its '<' not
// taken yet). The bytes of a cut token go on in the reader.
inline bool markup_between_tokens(const Lexer& lexer) {
    const TokenState& tok = *lexer.token;
    if (tok.truncated) return false;
    if (lexer.markup.open == Markup::none) return true;
    return tok.is_tag == 0 && tok.in_comment == 0;
}

// Whether a markup run may start now: HTML or XML rules, no token trace, the reader between
// two tokens, and the window empty (its bytes given back to the input).
inline bool markup_run_ready(Lexer& lexer) {
    return lexer.rules != rules_listing && (lexer.debug_level & lexer_token_trace) == 0 &&
           markup_between_tokens(lexer) && xml_file_give_back(&lexer.source);
}

struct MarkupRun {
    static constexpr int look_ahead = html_look_ahead > xml_look_ahead ? html_look_ahead : xml_look_ahead;
    const unsigned char* data;
    std::size_t end;
    std::size_t stop_end;  // no token reaches this byte: 64 bytes behind it may be read
    std::size_t uncut_most;
    std::int64_t base;
    std::size_t pos;
    std::int64_t next_line;
    std::int64_t line_start;
};

namespace markup_run_detail {

// The markup that the '<' at data[at] begins, begun in `m` (html_markup_at, xml_markup_at);
// none when it is text. False when its bytes behind cannot all be seen here: the reader
// decides. A tag is begun by its kind and opening alone: the tag walk keeps its name and
// self-closing once it is whole, and the run's end begins afresh what it leaves begun.
template <bool html>
inline bool markup_at(MarkupRun& run, MarkupState& m, std::size_t at, Markup& open) {
    const unsigned char* ahead = run.data + at + 1;
    if (at + 1 + MarkupRun::look_ahead > run.end) return false;
    // The common cases without a copy: a name's first letter, or "</" and one.
    if (m.content == Content::data) {
        const bool end_tag = ahead[0] == '/';
        if (is_ascii_letter(ahead[end_tag ? 1 : 0])) {
            open = end_tag ? Markup::end_tag : Markup::start_tag;
            m.open = open;
            m.opening = end_tag ? 2 : 1;
            return true;
        }
    }
    unsigned char bytes[MarkupRun::look_ahead];
    for (int i = 0; i < MarkupRun::look_ahead; ++i) {
        if (ahead[i] == '\r') return false;
        bytes[i] = ahead[i];
    }
    open = html ? html_markup_at(m, bytes, html_look_ahead) : xml_markup_at(m, bytes, xml_look_ahead);
    return true;
}

// A text from run.pos, whose first byte may be a '<' that begins nothing: to a line feed
// (its last byte; then `line_feed`) or to the '<' that begins markup, which is then begun in
// `m`. Zero when the reader must take it; else the text's length.
template <bool html>
inline std::size_t text_length(MarkupRun& run, BlockMasks& blocks, MarkupState& m, bool& line_feed) {
    const std::size_t pos = run.pos;
    std::size_t from = pos;
    for (;;) {
        std::uint64_t bits;
        if (!blocks.window(from, false, bits)) return 0;
        const std::size_t stop = bits != 0 ? from + static_cast<std::size_t>(__builtin_ctzll(bits))
                                           : blocks.far_stop(from, false, run.uncut_most);
        if (stop >= run.stop_end || stop - pos > run.uncut_most) return 0;
        const unsigned char c = run.data[stop];
        if (c == '\n') {
            line_feed = true;
            return stop + 1 - pos;
        }
        if (c != '<') return 0;  // a CR or a zero byte
        // Script data's "<!" may begin its escapes, which the reader follows.
        if (html && m.content == Content::script && run.data[stop + 1] == '!') return 0;
        if (stop > pos) {
            Markup open;
            if (!markup_at<html>(run, m, stop, open)) return 0;
            if (open != Markup::none) return stop - pos;
        }
        from = stop + 1;
    }
}

// Whether script data stands where only a '<' (in its data state) or a '<' and a '-' (escaped
// or double-escaped) can move it: the bytes up to the next of them change nothing.
inline bool script_state_settled(ScriptState s) {
    return s == ScriptState::data || s == ScriptState::escaped || s == ScriptState::double_escaped;
}

// A text of script data from run.pos, its escapes followed as the reader follows them
// (html_text_byte), the bytes that cannot move them skipped by the stop masks and a scan for
// '-': to a line feed (its last byte) or to the "</script" that ends the script data, which
// is then begun in `m`. False when the reader must take it, and then `m` is untouched; else
// the text's `length`, 0 when the end tag begins at run.pos itself.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
inline bool script_text_length(MarkupRun run, BlockMasks& blocks, MarkupState& m, std::size_t& length) {
    const unsigned char* const data = run.data;
    const std::size_t pos = run.pos;
    const std::size_t limit = run.pos + run.uncut_most < run.stop_end ? run.pos + run.uncut_most + 1 : run.stop_end;
    MarkupState s = m;
    std::size_t p = pos;
    for (;;) {
        if (script_state_settled(s.script)) {
            std::uint64_t bits;
            if (!blocks.window(p, false, bits)) return false;
            std::size_t stop = bits != 0 ? p + static_cast<std::size_t>(__builtin_ctzll(bits))
                                         : blocks.far_stop(p, false, run.uncut_most);
            if (stop >= limit) return false;  // also when there is none
            if (s.script != ScriptState::data) {
                stop = p + static_cast<std::size_t>(scan_until_stop<true>(data + p, static_cast<int>(stop - p), '-'));
            }
            p = stop;
        } else if (p >= limit) {
            return false;
        }
        const unsigned char c = data[p];
        if (c == '\r' || c == 0) return false;
        if (c == '<' && html_lt_may_begin_markup(s)) {
            Markup open;
            if (!markup_at<true>(run, s, p, open)) return false;
            if (open != Markup::none) {
                m = s;
                length = p - pos;
                return true;
            }
        }
        html_text_byte(s, c);
        ++p;
        if (c == '\n') {
            m = s;
            length = p - pos;
            return true;
        }
    }
}

// Line feeds inside a markup token, which count as lines.
struct LineFeeds {
    std::int64_t count = 0;
    std::size_t last = 0;
    void take(std::size_t at) {
        ++count;
        last = at;
    }
};

// The next '>', line feed, CR or zero byte from `from` on, short of the run's limits; false
// when there is none there.
inline bool next_tag_stop(MarkupRun& run, BlockMasks& blocks, std::size_t pos, std::size_t from, std::size_t& stop) {
    std::uint64_t bits;
    if (!blocks.window(from, true, bits)) return false;
    stop = bits != 0 ? from + static_cast<std::size_t>(__builtin_ctzll(bits)) : blocks.far_stop(from, true, run.uncut_most);
    return stop < run.stop_end && stop - pos <= run.uncut_most;
}

// Whether the '>' at data[at] closes the markup `open`, whose body (behind its opening) began
// at data[body]: a comment by its dashes, a CDATA section by its brackets, a processing
// instruction by its '?'; bogus comments and HTML DOCTYPEs by any '>'.
inline bool gt_closes(const unsigned char* data, Markup open, std::size_t body, std::size_t at) {
    const std::size_t length = at - body;
    const unsigned char* b = data + at;  // b[-1] is the body's last byte
    switch (open) {
        case Markup::html_comment:
            // "<!-->" and "<!--->" are empty comments; "-->" and "--!>" close one.
            if (length == 0 || (length == 1 && b[-1] == '-')) return true;
            if (length >= 2 && b[-1] == '-' && b[-2] == '-') return true;
            return length >= 3 && b[-1] == '!' && b[-2] == '-' && b[-3] == '-';
        case Markup::xml_comment: return length >= 2 && b[-1] == '-' && b[-2] == '-';
        case Markup::cdata: return length >= 2 && b[-1] == ']' && b[-2] == ']';
        case Markup::instruction: return length >= 1 && b[-1] == '?';
        default: return true;
    }
}

// The end of markup that is no tag: the index of its closing '>', or 0 when the reader must
// take it. A line end cuts a comment, so a comment goes to the reader there.
inline std::size_t other_markup_end(MarkupRun& run, BlockMasks& blocks, const MarkupState& m, LineFeeds& feeds) {
    const std::size_t pos = run.pos;
    const std::size_t body = pos + m.opening;
    const bool comment =
        m.open == Markup::html_comment || m.open == Markup::xml_comment || m.open == Markup::bogus_comment;
    std::size_t from = body;
    for (;;) {
        std::size_t stop;
        if (!next_tag_stop(run, blocks, pos, from, stop)) return 0;
        const unsigned char c = run.data[stop];
        if (c == '>') {
            if (gt_closes(run.data, m.open, body, stop)) return stop;
        } else if (c == '\n' && !comment) {
            feeds.take(stop);
        } else {
            return 0;
        }
        from = stop + 1;
    }
}

// The byte behind a quoted value that opened at data[at] with `quote`, line feeds counted;
// 0 when the value reaches `limit` or holds a CR or a zero byte. Written into the recording
// walk, which meets a value in most tags it reads and called it out of line; the other walks
// call after_quoted.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline std::size_t after_quoted_here(const unsigned char* data, std::size_t at, std::size_t limit, unsigned char quote,
                                LineFeeds& feeds) {
    std::size_t p = at + 1;
    for (;;) {
        if (p >= limit) return 0;
        p += static_cast<std::size_t>(scan_until_stop<true>(data + p, static_cast<int>(limit - p), quote));
        if (p >= limit) return 0;
        if (data[p] == quote) return p + 1;
        if (data[p] != '\n') return 0;
        feeds.take(p);
        ++p;
    }
}

inline std::size_t after_quoted(const unsigned char* data, std::size_t at, std::size_t limit, unsigned char quote,
                                LineFeeds& feeds) {
    return after_quoted_here(data, at, limit, quote, feeds);
}

// The bytes of a tag as its states tell them apart, in an order that lets a run of bytes
// that change no state be skipped with one compare a byte: a tag's name goes on over
// everything up to tag_eq, an attribute's name up to tag_single, an unquoted value up to
// tag_slash.
enum TagClass : std::uint8_t { tag_other, tag_double, tag_single, tag_eq, tag_slash, tag_space, tag_lf, tag_gt, tag_stop };
inline constexpr struct TagClasses {
    std::uint8_t of[256];
    constexpr TagClasses() : of() {
        of[static_cast<unsigned char>('"')] = tag_double;
        of[static_cast<unsigned char>('\'')] = tag_single;
        of[static_cast<unsigned char>('=')] = tag_eq;
        of[static_cast<unsigned char>('/')] = tag_slash;
        of[static_cast<unsigned char>(' ')] = of[static_cast<unsigned char>('\t')] = tag_space;
        of[static_cast<unsigned char>('\f')] = tag_space;
        of[static_cast<unsigned char>('\n')] = tag_lf;
        of[static_cast<unsigned char>('>')] = tag_gt;
        of[static_cast<unsigned char>('\r')] = of[0] = tag_stop;  // the reader's
    }
} tag_classes;

// Whether a tag's name of `length` bytes from `name` may be one that switches the content
// model or foreign content (name_may_switch tells): most names are told apart by their length
// and first letter alone, as its low five bits tell it in either case (a byte that is no
// letter may be taken for one: name_may_switch puts that right).
inline constexpr struct SwitchingInitials {
    std::uint32_t of_length[10];  // bit i: such a name of this length begins with a byte of low bits i
    constexpr SwitchingInitials() : of_length() {
        const char* const names[] = {"svg",      "xmp",     "math",     "style",    "title",    "script",
                                     "iframe",   "noembed", "noframes", "textarea", "plaintext"};
        for (const char* n : names) {
            std::size_t length = 0;
            while (n[length] != 0) ++length;
            of_length[length] |= std::uint32_t{1} << (n[0] & 31);
        }
    }
} switching_initials;

inline bool name_may_be_switching(const unsigned char* name, std::size_t length) {
    return length < 10 && ((switching_initials.of_length[length] >> (name[0] & 31)) & 1) != 0;
}

// Whether a start tag whose name begins with `c` has attributes, as the attribute reader
// tells: one that begins with an ASCII letter, '_', ':' or a byte of 0x80 or more.
constexpr bool begins_attributed_name(unsigned char c) {
    return is_ascii_letter(c) || c == '_' || c == ':' || c >= 0x80;
}

// Keeps what the rules look at of a tag taken whole in `m`: its name of `length` bytes at
// data[name], where the HTML rules may switch on it (then `switching`), and whether it closed
// itself; tells `rec` the tag is whole. Only a tag taken whole changes `m`: the reader reads
// a tag left to it afresh.
template <bool html, class Recorder>
inline void keep_whole_tag(MarkupState& m, const unsigned char* data, std::size_t name, std::size_t length,
                           bool self_closed, bool& switching, Recorder& rec) {
    m.self_closed = self_closed;
    m.name_length = static_cast<std::uint8_t>(length <= MarkupState::name_room ? length : MarkupState::name_too_long);
    switching = html && name_may_be_switching(data + name, length);
    if constexpr (Recorder::records) {
        rec.finish(name + length, m.open == Markup::start_tag && length > 0 && begins_attributed_name(data[name]));
    }
    if (switching) {
        // A switching name is shorter than the room; the bound says so to the compiler too.
        const std::size_t kept = length < MarkupState::name_room ? length : MarkupState::name_room;
        for (std::size_t i = 0; i < kept; ++i) m.name[i] = static_cast<char>(ascii_lower(data[name + i]));
    }
}

// keep_whole_tag for the recording walk, written into each of its callers: called out of line,
// as the compiler had it, it cost the walk a call and the spills around it at every tag.
template <bool html>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void keep_whole_tag(MarkupState& m, const unsigned char* data, std::size_t name, std::size_t length,
                           bool self_closed, bool& switching, AttributeRecorder& rec) {
    m.self_closed = self_closed;
    m.name_length = static_cast<std::uint8_t>(length <= MarkupState::name_room ? length : MarkupState::name_too_long);
    switching = html && name_may_be_switching(data + name, length);
    rec.finish(name + length, m.open == Markup::start_tag && length > 0 && begins_attributed_name(data[name]));
    if (switching) {
        const std::size_t kept = length < MarkupState::name_room ? length : MarkupState::name_room;
        for (std::size_t i = 0; i < kept; ++i) m.name[i] = static_cast<char>(ascii_lower(data[name + i]));
    }
}

// The rest of tag_end by the tag's states from data[p], the byte behind its name (at
// data[name], `length` bytes), a run of bytes that changes none at a time, for a tag of any
// shape short of `limit`; hands `rec` each attribute's name, '=' and value as it meets them,
// by the start-tag states the attribute reader follows under these rules.
template <bool html, class Recorder>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline std::size_t walk_tag(const unsigned char* data, MarkupState& m, std::size_t limit, LineFeeds& feeds,
                            bool& switching, Recorder& rec, std::size_t name, std::size_t length, std::size_t p) {
    const std::uint8_t* const of = tag_classes.of;
    Inside at = Inside::tag_name;
    for (;;) {
        if (p >= limit) return 0;
        const unsigned k = of[data[p]];
        if (k >= tag_gt) {
            if (k == tag_stop) return 0;
            keep_whole_tag<html>(m, data, name, length, at == Inside::self_closing, switching, rec);
            return p;
        }
        if (k >= tag_space) {
            if (k == tag_lf) feeds.take(p);
            const bool behind_name = at == Inside::attribute_name || at == Inside::after_attribute_name;
            at = behind_name ? Inside::after_attribute_name
                             : at == Inside::before_value ? Inside::before_value : Inside::before_attribute_name;
            ++p;
        } else if (k == tag_slash && at != Inside::before_value && at != Inside::unquoted) {
            at = Inside::self_closing;
            ++p;
        } else if (k == tag_eq && (at == Inside::attribute_name || at == Inside::after_attribute_name)) {
            at = Inside::before_value;
            rec.equals(p);
            ++p;
        } else if (k <= tag_single && k != tag_other && at == Inside::before_value) {
            const std::size_t value = p + 1;
            p = Recorder::records ? after_quoted_here(data, p, limit, data[p], feeds)
                                  : after_quoted(data, p, limit, data[p], feeds);
            if (p == 0) return 0;
            rec.value(value, p - 1, data[p - 1]);
            at = Inside::after_quoted;
        } else if (at == Inside::before_value || at == Inside::unquoted) {
            at = Inside::unquoted;
            const std::size_t value = p;
            ++p;
            while (p < limit && of[data[p]] <= tag_slash) ++p;
            rec.value(value, p, 0);
        } else {
            // A '=' where no name stands before it starts one, as a quote there does.
            at = Inside::attribute_name;
            const std::size_t begin = p;
            ++p;
            while (p < limit && of[data[p]] <= tag_single) ++p;
            rec.name(begin, p);
            if constexpr (Recorder::records) {
                // The common shape, a quoted value right behind the name's '=' and a blank and
                // a name behind it, read on here: the states the loop would pass through one by
                // one, each a turn of its tests, are known.
                // The '=' is recorded with the value, once its end is found.
                while (p + 1 < limit && data[p] == '=' && (data[p + 1] == '"' || data[p + 1] == '\'')) {
                    const std::size_t value = p + 2;
                    p = after_quoted_here(data, p + 1, limit, data[p + 1], feeds);
                    if (p == 0) return 0;
                    rec.quoted_value(value, p - 1, data[p - 1]);
                    at = Inside::after_quoted;
                    if (p + 1 >= limit || data[p] != ' ' || of[data[p + 1]] != tag_other) break;
                    at = Inside::attribute_name;
                    const std::size_t next = p + 1;
                    p += 2;
                    while (p < limit && of[data[p]] <= tag_single) ++p;
                    rec.name(next, p);
                }
            }
        }
    }
}

// The end of a tag that the masks of the 64 bytes behind its name did not end, out of line,
// for a run that reads most tags from masks: few tags need it. Where those bytes are
// attributes (behind a blank or '/') and hold no stop, a long tag of the common shape is read
// on from masks 64 bytes at a time (long_common_attributes_end); walk_tag reads the others.
template <bool html, class Recorder>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
std::size_t walked_tag_end(const unsigned char* data, MarkupState& m, std::size_t limit, LineFeeds& feeds,
                           bool& switching, Recorder& rec, std::size_t name, std::size_t length, std::size_t p) {
    const unsigned k = tag_classes.of[data[p]];
    if (k == tag_space || k == tag_slash) {
        const TagMasks first = classify_tag_to_stop(data + p);
        std::size_t end;
        if (first.stop == 0 && long_common_attributes_end(first, data + p, limit - p, end)) {
            keep_whole_tag<html>(m, data, name, length, data[p + end - 1] == '/', switching, rec);
            return p + end;
        }
    }
    return walk_tag<html>(data, m, limit, feeds, switching, rec, name, length, p);
}

// A start or end tag from run.pos, read as tag_byte reads it: the index of its closing '>',
// or 0 when the reader must take it. Keeps the name, where the HTML rules may switch on it
// (then `switching`), and whether the tag closed itself, in `m`, once the tag is whole.
// Hands `rec` each attribute's name, '=' and value as it meets them (walk_tag), and, once the
// tag is whole, its end. Attributes of the common shape are read from masks (tag_masks.h)
// where that pays and no attribute is recorded, or where a test asks for it (`masks`); the
// walk reads the others.
template <bool html, class Recorder, bool masks = tag_masks_pay && !Recorder::records>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline std::size_t tag_end(MarkupRun& run, MarkupState& m, LineFeeds& feeds, bool& switching, Recorder& rec) {
    const unsigned char* const data = run.data;
    const std::uint8_t* const of = tag_classes.of;
    const std::size_t limit = run.pos + run.uncut_most < run.stop_end ? run.pos + run.uncut_most : run.stop_end;
    // The opening of a tag the run begins is "<" or "</" (markup_at), told by its kind, which
    // is at hand: m.opening, stored just before, would be read back on the way to the name.
    std::size_t p = run.pos + (m.open == Markup::end_tag ? 2 : 1);
    const std::size_t name = p;
    // Four of the name's bytes to a test of the limit: a name that reaches the limit is read at
    // most three bytes past it, of the 64 behind it that may be read (limit <= stop_end).
    while (p < limit) {
        if (of[data[p]] > tag_eq) break;
        if (of[data[p + 1]] > tag_eq) {
            p += 1;
            break;
        }
        if (of[data[p + 2]] > tag_eq) {
            p += 2;
            break;
        }
        if (of[data[p + 3]] > tag_eq) {
            p += 3;
            break;
        }
        p += 4;
    }
    if (p >= limit) return 0;
    const std::size_t length = p - name;
    const unsigned k = of[data[p]];
    if (k == tag_gt) {
        keep_whole_tag<html>(m, data, name, length, false, switching, rec);
        return p;
    }
    if constexpr (!masks) {
        return walk_tag<html>(data, m, limit, feeds, switching, rec, name, length, p);
    } else {
        if (k == tag_space || k == tag_slash) {
            // Attributes, most often of the common shape: read from masks of the 64 bytes
            // from data[p] on (p < stop_end, so they may be read).
            unsigned end;
            if (common_attributes_end(data + p, end) && p + end < limit) {
                keep_whole_tag<html>(m, data, name, length, data[p + end - 1] == '/', switching, rec);
                return p + end;
            }
        }
        // The call is handed locals of its own: were the run's, the step's line feeds and
        // switching, or the run itself, handed to it, they would live in memory for every
        // token (stored before each tag, read back behind it), not in registers.
        LineFeeds walked_feeds;
        bool walked_switching = false;
        const std::size_t gt =
            walked_tag_end<html>(data, m, limit, walked_feeds, walked_switching, rec, name, length, p);
        feeds = walked_feeds;
        switching = walked_switching;
        return gt;
    }
}

// Whether a start or end tag of this name may switch the content model or foreign content
// (html_markup_closed); most names cannot, and are told apart here by length and bytes.
inline bool name_may_switch(const MarkupState& m) {
    const char* n = m.name;
    auto is = [n](const char* word, std::size_t length) { return std::memcmp(n, word, length) == 0; };
    switch (m.name_length) {
        case 3: return is("svg", 3) || is("xmp", 3);
        case 4: return is("math", 4);
        case 5: return is("style", 5) || is("title", 5);
        case 6: return is("script", 6) || is("iframe", 6);
        case 7: return is("noembed", 7);
        case 8: return is("noframes", 8) || is("textarea", 8);
        case 9: return is("plaintext", 9);
        default: return false;
    }
}

}  // namespace markup_run_detail

// Lexes the run's next token into `token`; false where the markup reader must take it.
// `rec` is handed the attributes of a start or end tag taken (tag_end).
template <bool html, class Recorder>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool markup_run_step(MarkupRun& run, BlockMasks& blocks, MarkupState& m, TokenSpan& token, Recorder& rec) {
    using namespace markup_run_detail;
    const std::size_t pos = run.pos;
    if (pos >= run.stop_end) return false;
    std::size_t length = 0;  // of a text of script data taken on its own path
    if (m.open == Markup::none) {
        if (html && m.content >= Content::script) {
            if (m.content == Content::plaintext) return false;  // it ends only with the input
            if (m.script != ScriptState::data || (run.data[pos] == '<' && run.data[pos + 1] == '!')) {
                if (!script_text_length(run, blocks, m, length)) return false;
            }
        }
        if (length == 0 && m.open == Markup::none && run.data[pos] == '<') {
            Markup open;
            if (!markup_at<html>(run, m, pos, open)) return false;
        }
    }
    const Markup open = m.open;
    int kind;
    LineFeeds feeds;
    // Whether the token ends at a line feed, which only a text does: known where its end is
    // found, so that the tag's and the text's paths need no test of their own for it.
    bool line_feed = false;
    if (length != 0) {
        kind = token_text;  // markup may be begun behind it
        line_feed = run.data[pos + length - 1] == '\n';
    } else if (open == Markup::none) {
        length = text_length<html>(run, blocks, m, line_feed);
        // Script data's "<!" may begin its escapes: the text is then followed on their path.
        if (length == 0 && html && m.content == Content::script) {
            if (!script_text_length(run, blocks, m, length)) return false;
            line_feed = length != 0 && run.data[pos + length - 1] == '\n';
        }
        if (length == 0) return false;  // also an end tag begun at pos on that path: the reader's
        kind = token_text;
    } else if (open == Markup::start_tag || open == Markup::end_tag) {
        bool switching = false;
        const std::size_t gt = tag_end<html>(run, m, feeds, switching, rec);
        if (gt == 0) return false;
        length = gt + 1 - pos;
        kind = token_tag;
        if (switching && name_may_switch(m)) {
            html_markup_closed(m);
        }
        m.open = Markup::none;
    } else {
        if (open == Markup::xml_doctype) return false;  // its internal subset is the reader's
        const std::size_t gt = other_markup_end(run, blocks, m, feeds);
        if (gt == 0) return false;
        length = gt + 1 - pos;
        kind = open == Markup::html_comment || open == Markup::xml_comment || open == Markup::bogus_comment
                   ? token_comment
                   : token_tag;
        m.open = Markup::none;
    }
    const std::int64_t offset = run.base + static_cast<std::int64_t>(pos);
    const unsigned flags = line_feed ? token_line_feed : 0u;
    token = TokenSpan{reinterpret_cast<const char*>(run.data + pos), length, kind, flags, run.next_line, offset,
                      column_at(offset, run.line_start), token_shape(kind, flags)};
    if (feeds.count != 0) {
        run.next_line += feeds.count;
        run.line_start = run.base + static_cast<std::int64_t>(feeds.last + 1);
    }
    if (line_feed) {
        ++run.next_line;
        run.line_start = offset + static_cast<std::int64_t>(length);
    }
    run.pos = pos + length;
    return true;
}

// Whether a taker wants the attributes of the tags it takes: it has attribute_slot(), the
// record the next tag's attributes go into, and take_with_attributes(), which takes a tag
// whose record is filled.
template <class Taker, class = void>
struct takes_attributes {
    static constexpr bool value = false;
};
template <class Taker>
struct takes_attributes<Taker, decltype(static_cast<void>(std::declval<Taker&>().attribute_slot()))> {
    static constexpr bool value = true;
};

// The run's steps for a taker that wants the attributes of the tags it takes.
template <bool html, class Taker>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void markup_run_recording(MarkupRun& run, BlockMasks& blocks, MarkupState& m, TokenSpan& token, Taker& taker) {
    while (taker.has_room()) {
        AttributeRecorder rec{taker.attribute_slot(), run.pos};
        if (!markup_run_step<html>(run, blocks, m, token, rec)) return;
        if (rec.taken) {
            taker.take_with_attributes(token);
        } else {
            taker.take(token);
        }
    }
}

// Whether a taker tells the kind and position of the last token it took: it has
// last_taken(TokenSpan&), which fills in its kind, line, offset and column.
template <class Taker, class = void>
struct tells_last_taken {
    static constexpr bool value = false;
};
template <class Taker>
struct tells_last_taken<Taker, decltype(std::declval<const Taker&>().last_taken(std::declval<TokenSpan&>()))> {
    static constexpr bool value = true;
};

// The run's steps for a taker that wants no attributes, each token its own.
template <bool html, class Taker>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void markup_run_plain(MarkupRun& run, BlockMasks& blocks, MarkupState& m, Taker& taker,
                             NoAttributeRecorder& rec) {
    while (taker.has_room()) {
        TokenSpan token;
        if (!markup_run_step<html>(run, blocks, m, token, rec)) return;
        taker.take(token);
    }
}

// Lexes tokens under the lexer's HTML or XML rules from the input's next byte on and hands
// each to `taker`; leaves the lexer's state as the markup reader would have left it behind
// the last of them. Returns whether it handed out any.
template <class Taker>
#if defined(__GNUC__)
__attribute__((always_inline)) inline
#endif
bool lex_markup_run(Lexer& lexer, Taker& taker) {
    ByteInput& input = lexer.source.input;
    TokenState& tok = *lexer.token;
    MarkupState& m = lexer.markup;
    // Markup begun by the text just returned is begun again at its '<': the content model
    // that its end tag left is already the lexer's.
    m.open = Markup::none;
    MarkupRun run{};
    run.data = input.data;
    run.end = input.end;
    run.stop_end = input.readable >= input.end + 64 ? input.end : input.readable > 64 ? input.readable - 64 : 0;
    run.uncut_most = static_cast<std::size_t>(lexer_marks(lexer, token_buffer_bytes).uncut_most);
    run.base = static_cast<std::int64_t>(input.base);
    run.pos = input.next;
    run.next_line = tok.next_line;
    run.line_start = tok.line_start;
    BlockMasks blocks(input.data, input.readable);
    // The last token taken stays in `token`: a step writes it only when it takes one.
    TokenSpan token{};
    const std::size_t first = run.pos;
    if constexpr (takes_attributes<Taker>::value) {
        if (lexer.rules == rules_html) {
            markup_run_recording<true>(run, blocks, m, token, taker);
        } else {
            markup_run_recording<false>(run, blocks, m, token, taker);
        }
    } else if constexpr (tells_last_taken<Taker>::value) {
        // The taker keeps the last token taken: each step's token is then dead once it is
        // taken, and none is kept at hand through the loop.
        NoAttributeRecorder rec;
        if (lexer.rules == rules_html) {
            markup_run_plain<true>(run, blocks, m, taker, rec);
        } else {
            markup_run_plain<false>(run, blocks, m, taker, rec);
        }
        if (run.pos != first) taker.last_taken(token);
    } else {
        NoAttributeRecorder rec;
        if (lexer.rules == rules_html) {
            while (taker.has_room() && markup_run_step<true>(run, blocks, m, token, rec)) taker.take(token);
        } else {
            while (taker.has_room() && markup_run_step<false>(run, blocks, m, token, rec)) taker.take(token);
        }
    }
    const bool any = run.pos != first;
    // Markup begun and not taken (by the text before it, or left to the reader) is the
    // reader's next token, its '<' not yet taken: its state is made whole as the reader
    // begins it.
    if (m.open != Markup::none) begin_markup(m, m.open, m.opening);
    input.next = run.pos;
    xml_file_follow_input(&lexer.source);
    tok.next_line = run.next_line;
    tok.line_start = run.line_start;
    if (any) {
        tok.is_tag = token.kind == token_tag;
        tok.in_comment = token.kind == token_comment;
        tok.truncated = tok.continued = tok.at_eof = 0;
        tok.line = token.line;
        tok.offset = token.offset;
        tok.column = token.column;
    }
    tok.tag_open = m.open != Markup::none;
    return any;
}
