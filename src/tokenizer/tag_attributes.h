// SPDX-License-Identifier: MIT
// tag_attributes.h - where the attributes of a whole tag lie, as the markup run's tag walk
// finds them while it looks for the tag's end (markup_run.h), so that a caller who wants them
// needs no second walk over the tag's bytes. The walk reads a tag by the same start-tag states
// as the attribute reader under the HTML and XML rules, and hands out the same attributes.
#pragma once
#include <cstddef>
#include <cstdint>

// One attribute: byte offsets from the tag's '<'. A tag of the run is shorter than a token
// buffer, so they fit in 16 bits.
struct TagAttribute {
    std::uint16_t name;
    std::uint16_t name_end;
    std::uint16_t value;  // value == value_end for an empty value or none
    std::uint16_t value_end;
    std::uint8_t quote;   // '"', '\'' or 0
    bool has_value;
};

// The attributes of one tag, up to `most` of them; a tag with more has none recorded, and its
// caller reads it with the attribute reader.
struct TagAttributes {
    static constexpr int most = 32;
    std::int64_t offset;        // the tag's, in the input
    const char* bytes;          // the tag's bytes, from its '<'
    std::size_t length;
    std::uint16_t element_end;  // the element's name is bytes[1..element_end)
    int count;                  // attributes in `at`
    TagAttribute at[most];
};

// Takes a tag's attributes as the tag walk meets them, into `tag`, with offsets from `start`
// (the index of the tag's '<' in the walk's bytes).
struct AttributeRecorder {
    static constexpr bool records = true;
    TagAttributes* tag;
    std::size_t start;
    int count = 0;  // attributes met, those past `most` too
    bool taken = false;  // the tag was taken whole and `tag` describes it

    std::uint16_t at(std::size_t p) const { return static_cast<std::uint16_t>(p - start); }
    // An attribute's name at [begin, end): a new attribute, with no value yet. Written into
    // the walk, which meets names at two places.
#if defined(__GNUC__)
    __attribute__((always_inline))
#endif
    void name(std::size_t begin, std::size_t end) {
        if (count < TagAttributes::most) tag->at[count] = TagAttribute{at(begin), at(end), 0, 0, 0, false};
        ++count;
    }
    // The '=' behind the last name, at p: its value is empty until value() says otherwise.
    void equals(std::size_t p) {
        if (count <= TagAttributes::most) {
            TagAttribute& a = tag->at[count - 1];
            a.has_value = true;
            a.value = a.value_end = at(p + 1);
        }
    }
    void value(std::size_t begin, std::size_t end, unsigned char quote) {
        if (count <= TagAttributes::most) {
            TagAttribute& a = tag->at[count - 1];
            a.value = at(begin);
            a.value_end = at(end);
            a.quote = quote;
        }
    }
    // The '=' right behind the last name and the quoted value right behind it, at [begin,
    // end): what equals() and value() tell, with one test of the count, not two, and each
    // field stored once.
    void quoted_value(std::size_t begin, std::size_t end, unsigned char quote) {
        if (count <= TagAttributes::most) {
            TagAttribute& a = tag->at[count - 1];
            a.value = at(begin);
            a.value_end = at(end);
            a.quote = quote;
            a.has_value = true;
        }
    }
    // The tag ended whole; its element's name ends at `element_end`. Only a start tag has
    // attributes: any other, and one with too many, is left to the attribute reader, which
    // finds none in the first at once.
    void finish(std::size_t element_end, bool start_tag) {
        if (!start_tag || count > TagAttributes::most) return;
        tag->element_end = at(element_end);
        tag->count = count;
        taken = true;
    }
};

// The recorder of a walk whose caller wants no attributes: it costs nothing.
struct NoAttributeRecorder {
    static constexpr bool records = false;
    void name(std::size_t, std::size_t) {}
    void equals(std::size_t) {}
    void value(std::size_t, std::size_t, unsigned char) {}
    void finish(std::size_t, bool) {}
};
