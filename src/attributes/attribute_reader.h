// SPDX-License-Identifier: MIT
// attribute_reader.h - splits a start tag into its attributes, by the HTML standard's
// start-tag states, over the tag whole or in the pieces the token reader cuts it into.
// It copies nothing but the element's name: each attribute comes as parts that point into
// the bytes fed, one part when it lies within one piece.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tokenizer/start_tag_walk.h"
#include "tokenizer/tag_attributes.h"
#include "tokenizer/token.h"

inline constexpr int attribute_element_most = token_buffer_bytes - 1;  // bytes of an element name kept

// One attribute, or one part of an attribute that spans pieces.
struct AttributePart {
    const char* name = "";
    std::size_t name_length = 0;
    const char* value = nullptr;  // null: no value (yet)
    std::size_t value_length = 0;
    int quote = 0;                // '"', '\'' or 0
    bool goes_on = false;         // more parts of this attribute follow
    bool goes_on_from = false;    // this part goes on from the last one
};

class AttributeReader {
public:
    enum class Step { part, more, end };

    // Takes the next piece: `continued` says it goes on from the last one, `truncated` that
    // more will follow. A piece that does not continue begins a new tag. False, with nothing
    // changed, for a continued piece that no unfinished, used-up piece comes before.
    bool feed(const char* bytes, std::size_t n, bool continued, bool truncated);

    // Takes a whole tag whose attributes the markup run found as it lexed it: the parts and
    // the element are those that feed(tag.bytes, tag.length, false, false) would give under
    // the HTML and XML rules, with no walk over the tag's bytes. `tag` must stay as it is
    // while the tag is read.
    void feed_recorded(const TagAttributes& tag);

    // The longest tag that feed_walked reads: its copy and the bytes the walk may read behind
    // it fit in the room of the element's copy.
    static constexpr std::size_t walk_most = attribute_element_most - start_tag_walk_slack;

    // Takes a whole tag under the HTML (`html`) or XML rules by the markup run's tag walk over
    // a copy of it (walk_start_tag), as feed_recorded takes a tag the run recorded: the parts
    // and the element are those that feed(bytes, n, false, false) would give. The copy lies
    // where a tag fed as bytes keeps its element's name, which a tag read so does not need
    // (its element is read from the copy). False when the walk does not take the tag, or it
    // is longer than walk_most, or these are the listing rules: then feed() it. Either way
    // the last tag is gone.
    bool feed_walked(const char* bytes, std::size_t n, bool html);

    // The next part in *part, or whether the piece is used up (more) or the tag at its end.
    Step next(AttributePart* part);

    // Under the listing rules (false, the default) a line end inside a value is given as a
    // blank part, and a server-side directive inside a value is one of its bytes, quotes and
    // all. Under the HTML and XML rules (true) the value is as HTML and XML read it: it ends at its
    // quote, and a line feed inside it stays a line feed. Takes effect at the next tag.
    void set_markup_rules(bool markup) { next_markup_rules_ = markup; }
    bool next_tag_markup_rules() const { return next_markup_rules_; }

    // For a recorded tag, its next attribute (null behind the last) and the tag's bytes.
    bool reads_recorded() const { return recorded_ != nullptr; }
    const TagAttribute* next_recorded_attribute() {
        return recorded_next_ < recorded_->count ? &recorded_->at[recorded_next_++] : nullptr;
    }
    const char* recorded_bytes() const { return recorded_->bytes; }

    // The element's name: the reader's copy, or for a recorded tag in the tag's bytes.
    const char* element() const { return recorded_ != nullptr ? recorded_element_ : element_; }
    std::size_t element_kept() const { return element_kept_; }
    bool element_cut() const { return element_length_ > element_kept_; }

private:
    enum class State : std::uint8_t {
        tag_open, element_name, before_name, name, after_name, before_value,
        double_quoted, single_quoted, unquoted, ignored
    };

    void begin_tag();                           // forgets the last tag
    bool step_bytes(AttributePart* part);       // runs the states; true when a part is ready
    bool scan_value(AttributePart* part);       // the value states
    void begin_attribute(const char* at);
    void take_element_byte(unsigned char c);
    void emit(AttributePart* part, bool goes_on);
    bool in_attribute() const;
    Step next_recorded(AttributePart* part);

    const char* at_ = nullptr;   // next byte of the piece
    const char* end_ = nullptr;  // end of the piece, less the tag's final '>'
    bool piece_truncated_ = false;
    bool piece_used_up_ = true;
    bool blank_part_due_ = false;  // a line end in a value was met: a " " part comes next
    State state_ = State::ignored;
    bool markup_rules_ = false;       // the rules of the tag at hand
    // The tag at hand when it came recorded (feed_recorded), and its next attribute; null
    // for a tag fed as bytes.
    const TagAttributes* recorded_ = nullptr;
    const char* recorded_element_ = nullptr;
    int recorded_next_ = 0;
    TagAttributes walked_;  // the record of a tag that feed_walked took
    bool next_markup_rules_ = false;  // those of the tags fed from the next one on

    // The current attribute's bytes in this piece, and what is known of it.
    const char* name_start_ = nullptr;
    const char* name_end_ = nullptr;
    const char* value_start_ = nullptr;
    const char* value_end_ = nullptr;
    bool has_value_ = false;
    int quote_ = 0;
    bool parts_given_ = false;  // a part of it was handed out already
    bool changed_ = false;      // it has gained something since the last part
    // A server-side directive inside the value: how much of "<!--#" was matched, whether one
    // is open and how many dashes of its "-->" stand behind the byte at hand.
    int opener_matched_ = 0;
    bool in_directive_ = false;
    int dashes_ = 0;

    std::size_t element_length_ = 0;  // the whole name's, counted on past what is kept
    std::size_t element_kept_ = 0;
    char element_[attribute_element_most];
};
