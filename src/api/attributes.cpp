// SPDX-License-Identifier: MIT
// The attribute reader and the reference decoder of the C interface: thin wrappers over the
// tokenizer's AttributeReader and CharRefDecoder.
#include <cstring>
#include <new>

#include "api/lexer_handle.h"
#include "quarvel/quarvel.h"
#include "attributes/attribute_reader.h"
#include "attributes/char_refs.h"
#include "tokenizer/markup_rules.h"

static_assert(attribute_element_most == QUARVEL_ELEMENT_MAX, "one bound on the element name kept");
static_assert(AttributeReader::walk_most == QUARVEL_ELEMENT_MAX - 64, "the longest walked tag that quarvel.h gives");

struct quarvel_attributes {
    AttributeReader reader;
    CharRefDecoder decoder;  // of the value whose parts are being decoded
    bool xml_references = false;  // the rules set: XML's, from the next tag on
    std::size_t tag_length = 0;   // of the tag fed, when it was fed whole
    bool in_pieces = false;       // the tag was fed in pieces (flagged TRUNCATED or CONTINUED)
};
static_assert(sizeof(quarvel_attributes) < 5 * 1024, "a reader in the memory quarvel.h gives it");

int quarvel_attributes_open(quarvel_attributes** reader) {
    if (reader == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
    // Not value-initialized: the element's room (most of the reader) is written before it is
    // read, and clearing it would cost a caller that opens a reader for each tag the most.
    *reader = new (std::nothrow) quarvel_attributes;
    return *reader == nullptr ? QUARVEL_ERROR_NO_MEMORY : QUARVEL_OK;
}

// Deleting null does nothing, so the null left by an open that ran out of memory may be passed
// here.
void quarvel_attributes_close(quarvel_attributes* reader) { delete reader; }

int quarvel_attributes_set_rules(quarvel_attributes* reader, int rules) {
    if (reader == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
    if (!known_rules(rules)) return QUARVEL_ERROR_BAD_ARGUMENT;
    reader->reader.set_markup_rules(rules != rules_listing);
    reader->xml_references = rules == rules_xml;
    return QUARVEL_OK;
}

namespace {

// What every tag fed begins with: its length, whether it came in pieces, and for the first
// piece of one the decoder set to the rules and cleared.
void begin_fed_tag(quarvel_attributes& reader, std::size_t length, bool in_pieces, bool continued) {
    if (!continued) {
        reader.decoder.set_xml(reader.xml_references);
        reader.decoder.reset();
    }
    reader.tag_length = length;
    reader.in_pieces = in_pieces;
}

}  // namespace

int quarvel_attributes_feed(quarvel_attributes* reader, const void* bytes, size_t length, unsigned flags) {
    if (reader == nullptr || (bytes == nullptr && length > 0)) return QUARVEL_ERROR_NULL_ARGUMENT;
    const bool continued = (flags & QUARVEL_CONTINUED) != 0;
    const bool in_pieces = (flags & (QUARVEL_CONTINUED | QUARVEL_TRUNCATED)) != 0;
    const char* const tag = static_cast<const char*>(bytes);
    // A whole tag under the HTML and XML rules is read by the markup run's tag walk where it
    // takes it, the others byte by byte.
    if (in_pieces || !reader->reader.feed_walked(tag, length, !reader->xml_references)) {
        if (!reader->reader.feed(tag, length, continued, (flags & QUARVEL_TRUNCATED) != 0))
            return QUARVEL_ERROR_BAD_ARGUMENT;
    }
    begin_fed_tag(*reader, length, in_pieces, continued);
    return QUARVEL_OK;
}

int quarvel_attributes_feed_span(quarvel_attributes* reader, quarvel_lexer* lexer, const quarvel_span* span) {
    if (reader == nullptr || lexer == nullptr || span == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
    // The lexer's record holds what the attribute reader finds under the HTML and XML rules.
    const TagAttributes* tag =
        reader->reader.next_tag_markup_rules() ? recorded_attributes(*lexer, *span) : nullptr;
    if (tag == nullptr) return quarvel_attributes_feed(reader, span->bytes, span->length, span->flags);
    reader->reader.feed_recorded(*tag);
    begin_fed_tag(*reader, span->length, false, false);
    return QUARVEL_OK;
}

namespace {

// The next attribute of a recorded tag into *attribute, straight from the record, as one
// part; false behind the last.
bool next_recorded(AttributeReader& reader, quarvel_attribute* attribute) {
    const TagAttribute* a = reader.next_recorded_attribute();
    if (a == nullptr) return false;
    const char* const bytes = reader.recorded_bytes();
    attribute->name = bytes + a->name;
    attribute->name_length = static_cast<std::size_t>(a->name_end - a->name);
    attribute->value = a->has_value ? bytes + a->value : nullptr;
    attribute->value_length = static_cast<std::size_t>(a->value_end - a->value);
    attribute->quote = a->quote;
    attribute->flags = 0;
    return true;
}

}  // namespace

int quarvel_attributes_next(quarvel_attributes* reader, quarvel_attribute* attribute) {
    if (reader == nullptr || attribute == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
    if (reader->reader.reads_recorded())
        return next_recorded(reader->reader, attribute) ? QUARVEL_ATTRIBUTE : QUARVEL_END;
    AttributePart part;
    switch (reader->reader.next(&part)) {
    case AttributeReader::Step::more:
        return QUARVEL_MORE;
    case AttributeReader::Step::end:
        return QUARVEL_END;
    case AttributeReader::Step::part:
        break;
    }
    attribute->name = part.name;
    attribute->name_length = part.name_length;
    attribute->value = part.value;
    attribute->value_length = part.value_length;
    attribute->quote = part.quote;
    attribute->flags = (part.goes_on ? QUARVEL_TRUNCATED : 0u) | (part.goes_on_from ? QUARVEL_CONTINUED : 0u);
    return QUARVEL_ATTRIBUTE;
}

int quarvel_attributes_element(const quarvel_attributes* reader, const char** name, size_t* length) {
    if (reader == nullptr || name == nullptr || length == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
    *name = reader->reader.element();
    *length = reader->reader.element_kept();
    // Name and length are already set when 1 reports that the name was cut.
    return reader->reader.element_cut() ? 1 : QUARVEL_OK;
}

int quarvel_decode(const void* bytes, size_t length, char* out, size_t size, size_t* written) {
    if (written == nullptr || (bytes == nullptr && length > 0) || (out == nullptr && size > 0))
        return QUARVEL_ERROR_NULL_ARGUMENT;
    CharRefDecoder decoder;
    *written = 0;
    return decoder.decode(static_cast<const unsigned char*>(bytes), length, true, out, size, written)
               ? QUARVEL_OK
               : QUARVEL_ERROR_BUFFER_TOO_SMALL;
}

int quarvel_attributes_decode(quarvel_attributes* reader, const quarvel_attribute* attribute, char* out,
                              size_t size, size_t* written) {
    if (reader == nullptr || attribute == nullptr || written == nullptr || (out == nullptr && size > 0) ||
        (attribute->value == nullptr && attribute->value_length > 0))
        return QUARVEL_ERROR_NULL_ARGUMENT;
    *written = 0;
    const bool last = (attribute->flags & QUARVEL_TRUNCATED) == 0;
    if (attribute->value == nullptr && !last) return QUARVEL_OK;
    // A value part with no '&', and no reference held from the part before, decodes to
    // itself: one copy, with no decoder to try.
    if (!reader->decoder.holds_reference() &&
        (attribute->value_length == 0 || std::memchr(attribute->value, '&', attribute->value_length) == nullptr)) {
        if (attribute->value_length > size) return QUARVEL_ERROR_BUFFER_TOO_SMALL;
        if (attribute->value_length > 0) std::memcpy(out, attribute->value, attribute->value_length);
        *written = attribute->value_length;
        return QUARVEL_OK;
    }
    // Tried on a copy, so that a buffer too small leaves the held reference as it was.
    CharRefDecoder trial = reader->decoder;
    if (!trial.decode(reinterpret_cast<const unsigned char*>(attribute->value), attribute->value_length, last,
                      out, size, written)) {
        *written = 0;
        return QUARVEL_ERROR_BUFFER_TOO_SMALL;
    }
    reader->decoder = trial;
    return QUARVEL_OK;
}

int quarvel_attributes_next_whole(quarvel_attributes* reader, quarvel_attribute* attribute, char* buffer,
                                  size_t size, int decode) {
    if (reader == nullptr || attribute == nullptr || (buffer == nullptr && size > 0))
        return QUARVEL_ERROR_NULL_ARGUMENT;
    if (reader->in_pieces) return QUARVEL_ERROR_BAD_ARGUMENT;
    // Every part lies within the tag (a line end's blank stands for its own byte), so the tag's
    // length holds any attribute of it, and decoding grows it by at most what the bound says.
    const std::size_t length = reader->tag_length;
    if (size < (decode != 0 ? QUARVEL_DECODE_MAX(length) : length)) return QUARVEL_ERROR_BUFFER_TOO_SMALL;
    quarvel_attribute part;
    if (reader->reader.reads_recorded()) {
        // A recorded attribute is one part: its name, then its value, copied (or decoded) behind.
        if (!next_recorded(reader->reader, &part)) return QUARVEL_END;
        if (part.name_length > 0) std::memcpy(buffer, part.name, part.name_length);
        std::size_t written = part.value_length;
        if (decode != 0 && part.value != nullptr) {
            const int decoded = quarvel_attributes_decode(reader, &part, buffer + part.name_length,
                                                          size - part.name_length, &written);
            if (decoded != QUARVEL_OK) return decoded;
        } else if (written > 0) {
            std::memcpy(buffer + part.name_length, part.value, written);
        }
        attribute->name = buffer;
        attribute->name_length = part.name_length;
        attribute->value = part.value != nullptr ? buffer + part.name_length : nullptr;
        attribute->value_length = part.value != nullptr ? written : 0;
        attribute->quote = part.quote;
        attribute->flags = 0;
        return QUARVEL_ATTRIBUTE;
    }
    // In a whole tag the name lies in the first part; the value begins there or in the next
    // and goes on in the parts that a line end in it makes.
    std::size_t used = 0, name_length = 0;
    bool has_value = false;
    int quote = 0;
    do {
        const int status = quarvel_attributes_next(reader, &part);
        if (status == QUARVEL_END && used == 0 && !has_value) return QUARVEL_END;
        if (status != QUARVEL_ATTRIBUTE) return status < 0 ? status : QUARVEL_ERROR_INTERNAL;
        if (part.name_length > 0) {
            if (has_value) return QUARVEL_ERROR_INTERNAL;  // a name behind a value: never in a whole tag
            std::memcpy(buffer + used, part.name, part.name_length);
            used += part.name_length;
        }
        name_length = has_value ? name_length : used;
        if (part.value == nullptr) continue;
        has_value = true;
        quote = part.quote;
        std::size_t written = part.value_length;
        if (decode != 0) {
            const int decoded = quarvel_attributes_decode(reader, &part, buffer + used, size - used, &written);
            if (decoded != QUARVEL_OK) return decoded;
        } else if (written > 0) {
            std::memcpy(buffer + used, part.value, written);
        }
        used += written;
    } while ((part.flags & QUARVEL_TRUNCATED) != 0);
    attribute->name = buffer;
    attribute->name_length = name_length;
    attribute->value = has_value ? buffer + name_length : nullptr;
    attribute->value_length = has_value ? used - name_length : 0;
    attribute->quote = quote;
    attribute->flags = 0;
    return QUARVEL_ATTRIBUTE;
}
