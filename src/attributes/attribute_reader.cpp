// SPDX-License-Identifier: MIT
// attribute_reader.cpp - the start-tag states, one case each, run over one piece at a time.
// A part is handed out when an attribute ends, when a piece ends inside one, and around a
// line end inside a value under the listing rules (which is given as a blank).
#include "attributes/attribute_reader.h"

#include <cstring>

namespace {

// Blanks of a tag: space, tab, LF, CR and form feed.
constexpr bool is_blank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
constexpr bool is_line_end(unsigned char c) { return c == '\n' || c == '\r'; }

// Whether `c` may begin the name of a tag that has attributes.
constexpr bool begins_element_name(unsigned char c) {
    return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

constexpr char kDirectiveOpener[] = "<!--#";
constexpr int kDirectiveOpenerLength = 5;

// The bytes that a value or name scan must stop at, one table per state, so that the bytes
// between them are passed over by one comparison each: the value's end, a line end, and the
// '<' that may open a directive; for a name, its ends.
struct StopTable {
    bool stop[256] = {};
    constexpr StopTable(const char* bytes, bool blanks) {
        for (; *bytes != 0; ++bytes) stop[static_cast<unsigned char>(*bytes)] = true;
        for (int c = 0; c < 256 && blanks; ++c) stop[c] = stop[c] || is_blank(static_cast<unsigned char>(c));
    }
};
constexpr StopTable kDoubleQuotedStops("\"<\n\r", false);
constexpr StopTable kSingleQuotedStops("'<\n\r", false);
constexpr StopTable kUnquotedStops("<", true);
// Under the HTML and XML rules a value holds every byte up to its end.
constexpr StopTable kDoubleQuoteStop("\"", false);
constexpr StopTable kSingleQuoteStop("'", false);
constexpr StopTable kBlankStops("", true);
constexpr StopTable kNameStops("/=", true);

}  // namespace

bool AttributeReader::feed(const char* bytes, std::size_t n, bool continued, bool truncated) {
    if (continued && (!piece_truncated_ || !piece_used_up_)) return false;
    at_ = bytes;
    end_ = bytes + n;
    piece_used_up_ = false;
    if (!continued) {
        begin_tag();
        state_ = n > 0 && bytes[0] == '<' ? State::tag_open : State::ignored;
        if (state_ == State::tag_open) ++at_;  // past the '<'
    }
    piece_truncated_ = truncated;
    // The '>' that ends the tag is not one of its bytes; any other '>' is.
    if (!truncated && end_ > at_ && end_[-1] == '>') --end_;
    if (state_ == State::name) name_start_ = name_end_ = at_;
    if (state_ == State::double_quoted || state_ == State::single_quoted || state_ == State::unquoted)
        value_start_ = value_end_ = at_;
    return true;
}

// Only what next() and feed() look at is set: the next piece fed as bytes begins a tag
// afresh (begin_tag), or is refused as going on from this one.
void AttributeReader::feed_recorded(const TagAttributes& tag) {
    recorded_ = &tag;
    recorded_next_ = 0;
    state_ = State::ignored;
    blank_part_due_ = false;
    piece_truncated_ = false;
    piece_used_up_ = true;
    markup_rules_ = next_markup_rules_;
    element_length_ = element_kept_ = tag.element_end - 1u;
    recorded_element_ = tag.bytes + 1;
}

bool AttributeReader::feed_walked(const char* bytes, std::size_t n, bool html) {
    // The walk's record says nothing of bytes that are no start tag, nor of a last byte
    // that is no '>': those the bytes' own walk reads.
    if (!next_markup_rules_ || n < 3 || n > walk_most || bytes[0] != '<' || bytes[n - 1] != '>' ||
        !begins_element_name(static_cast<unsigned char>(bytes[1])))
        return false;
    std::memcpy(element_, bytes, n);
    std::memset(element_ + n, 0, start_tag_walk_slack);
    if (!walk_start_tag(reinterpret_cast<const unsigned char*>(element_), n, html, walked_)) return false;
    walked_.bytes = bytes;
    walked_.length = n;
    feed_recorded(walked_);
    recorded_element_ = element_ + 1;
    return true;
}

AttributeReader::Step AttributeReader::next_recorded(AttributePart* part) {
    const TagAttribute* const found = next_recorded_attribute();
    if (found == nullptr) return Step::end;
    const TagAttribute& a = *found;
    const char* const bytes = recorded_->bytes;
    part->name = bytes + a.name;
    part->name_length = static_cast<std::size_t>(a.name_end - a.name);
    part->value = a.has_value ? bytes + a.value : nullptr;
    part->value_length = static_cast<std::size_t>(a.value_end - a.value);
    part->quote = a.quote;
    part->goes_on = false;
    part->goes_on_from = false;
    return Step::part;
}

void AttributeReader::begin_tag() {
    recorded_ = nullptr;
    markup_rules_ = next_markup_rules_;
    blank_part_due_ = false;
    name_start_ = name_end_ = value_start_ = value_end_ = nullptr;
    has_value_ = false;
    quote_ = 0;
    parts_given_ = false;
    changed_ = false;
    opener_matched_ = 0;
    in_directive_ = false;
    dashes_ = 0;
    element_length_ = 0;  // the element's bytes need no clearing: the counts say how many
    element_kept_ = 0;
}

bool AttributeReader::in_attribute() const {
    switch (state_) {
    case State::name:
    case State::after_name:
    case State::before_value:
    case State::double_quoted:
    case State::single_quoted:
    case State::unquoted:
        return true;
    default:
        return false;
    }
}

AttributeReader::Step AttributeReader::next(AttributePart* part) {
    if (recorded_ != nullptr) return next_recorded(part);
    if (blank_part_due_) {
        // The line end met inside the value, given as one blank of its own.
        blank_part_due_ = false;
        name_start_ = name_end_ = nullptr;
        static const char kBlank[] = " ";
        value_start_ = kBlank;
        value_end_ = kBlank + 1;
        emit(part, true);
        value_start_ = value_end_ = at_;
        return Step::part;
    }
    if (state_ == State::ignored) {
        piece_used_up_ = true;  // the rest of an ignored tag may still be fed
        return Step::end;
    }
    if (piece_used_up_) return piece_truncated_ ? Step::more : Step::end;
    if (step_bytes(part)) return Step::part;
    piece_used_up_ = true;
    if (state_ == State::ignored) return Step::end;  // the tag turned out to have none
    if (piece_truncated_) {
        if (in_attribute() && changed_) {
            emit(part, true);
            return Step::part;
        }
        return Step::more;
    }
    // The end of the tag ends the attribute at hand; an '=' with nothing after it gave an
    // empty value.
    const bool open = in_attribute();
    state_ = State::ignored;
    if (!open) return Step::end;
    emit(part, false);
    return Step::part;
}

void AttributeReader::begin_attribute(const char* at) {
    name_start_ = at;
    name_end_ = at + 1;
    changed_ = true;
}

void AttributeReader::take_element_byte(unsigned char c) {
    if (element_kept_ < static_cast<std::size_t>(attribute_element_most))
        element_[element_kept_++] = static_cast<char>(c);
    ++element_length_;
}

void AttributeReader::emit(AttributePart* part, bool goes_on) {
    part->name = name_start_ != nullptr ? name_start_ : "";
    part->name_length = name_start_ != nullptr ? static_cast<std::size_t>(name_end_ - name_start_) : 0;
    if (has_value_) {
        part->value = value_start_ != nullptr ? value_start_ : "";
        part->value_length = value_start_ != nullptr ? static_cast<std::size_t>(value_end_ - value_start_) : 0;
    } else {
        part->value = nullptr;
        part->value_length = 0;
    }
    part->quote = quote_;
    part->goes_on = goes_on;
    part->goes_on_from = parts_given_;
    name_start_ = name_end_ = value_start_ = value_end_ = nullptr;
    changed_ = false;
    if (goes_on) {
        parts_given_ = true;
        return;
    }
    has_value_ = false;
    quote_ = 0;
    parts_given_ = false;
    opener_matched_ = 0;
    in_directive_ = false;
    dashes_ = 0;
}

bool AttributeReader::step_bytes(AttributePart* part) {
    while (at_ < end_) {
        const auto c = static_cast<unsigned char>(*at_);
        switch (state_) {
        case State::tag_open:
            // "</", "<!", "<?" and the like have no attributes.
            state_ = begins_element_name(c) ? State::element_name : State::ignored;
            if (state_ == State::ignored) return false;
            break;
        case State::element_name:
            if (is_blank(c) || c == '/') {
                state_ = State::before_name;
            } else {
                take_element_byte(c);
            }
            ++at_;
            break;
        case State::before_name:
            // A '/' that does not end the tag only separates, as a blank does.
            if (is_blank(c) || c == '/') {
                ++at_;
                break;
            }
            begin_attribute(at_);  // an '=' here is the name's first byte
            ++at_;
            state_ = State::name;
            break;
        case State::name: {
            const char* from = at_;
            while (at_ < end_ && !kNameStops.stop[static_cast<unsigned char>(*at_)]) ++at_;
            name_end_ = at_;
            if (at_ != from) changed_ = true;
            if (at_ == end_) break;
            if (*at_ == '=') {
                ++at_;
                has_value_ = true;
                changed_ = true;
                state_ = State::before_value;
            } else {
                state_ = State::after_name;
            }
            break;
        }
        case State::after_name:
            if (is_blank(c)) {
                ++at_;
                break;
            }
            if (c == '=') {
                ++at_;
                has_value_ = true;
                changed_ = true;
                state_ = State::before_value;
                break;
            }
            // Anything else (a '/' included) ends a name that has no value.
            state_ = State::before_name;
            emit(part, false);
            return true;
        case State::before_value:
            if (is_blank(c)) {
                ++at_;
                break;
            }
            if (c == '"' || c == '\'') {
                quote_ = c;
                ++at_;
                state_ = c == '"' ? State::double_quoted : State::single_quoted;
            } else {
                state_ = State::unquoted;
            }
            value_start_ = value_end_ = at_;
            changed_ = true;
            break;
        case State::double_quoted:
        case State::single_quoted:
        case State::unquoted:
            if (scan_value(part)) return true;
            break;
        case State::ignored:
            return false;
        }
    }
    return false;
}

// Runs the value state at hand to the end of the value or of the piece. True when a part is
// ready: the value ended, or a line end inside it was met.
bool AttributeReader::scan_value(AttributePart* part) {
    const char* from = at_;
    const bool* stops = state_ == State::double_quoted   ? kDoubleQuotedStops.stop
                        : state_ == State::single_quoted ? kSingleQuotedStops.stop
                                                         : kUnquotedStops.stop;
    if (markup_rules_) {
        stops = state_ == State::double_quoted   ? kDoubleQuoteStop.stop
                : state_ == State::single_quoted ? kSingleQuoteStop.stop
                                                 : kBlankStops.stop;
    }
    while (at_ < end_) {
        // Outside a directive, with no "<!--#" begun, only the stop bytes matter.
        if (!in_directive_ && opener_matched_ == 0) {
            while (at_ < end_ && !stops[static_cast<unsigned char>(*at_)]) ++at_;
            if (at_ == end_) break;
        }
        const auto c = static_cast<unsigned char>(*at_);
        if (!in_directive_) {
            const bool ends = state_ == State::double_quoted   ? c == '"'
                              : state_ == State::single_quoted ? c == '\''
                                                               : is_blank(c);
            if (ends) {
                value_end_ = at_;
                if (state_ != State::unquoted) ++at_;  // the closing quote
                state_ = State::before_name;
                emit(part, false);
                return true;
            }
        }
        if (is_line_end(c) && !markup_rules_) {
            value_end_ = at_;
            ++at_;
            opener_matched_ = 0;
            dashes_ = 0;
            emit(part, true);
            blank_part_due_ = true;
            return true;
        }
        if (in_directive_) {
            // The directive closes at the first '>' behind two dashes of its own.
            if (c == '-') {
                ++dashes_;
            } else {
                if (c == '>' && dashes_ >= 2) in_directive_ = false;
                dashes_ = 0;
            }
        } else if (c == static_cast<unsigned char>(kDirectiveOpener[opener_matched_])) {
            if (++opener_matched_ == kDirectiveOpenerLength) {
                in_directive_ = true;
                opener_matched_ = 0;
                dashes_ = 0;
            }
        } else {
            opener_matched_ = c == '<' ? 1 : 0;
        }
        ++at_;
    }
    value_end_ = at_;
    if (at_ != from) changed_ = true;
    return false;
}
