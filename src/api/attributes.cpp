// SPDX-License-Identifier: MIT
// The attribute reader and the reference decoder of the C interface: thin wrappers over the
// tokenizer's AttributeReader and CharRefDecoder.
#include <cstring>
#include <new>

#include "quarvel/quarvel.h"
#include "attributes/attribute_reader.h"
#include "attributes/char_refs.h"
#include "tokenizer/markup_rules.h"

static_assert(attribute_element_most == QUARVEL_ELEMENT_MAX, "one bound on the element name kept");

struct quarvel_attributes {
    AttributeReader reader;
    CharRefDecoder decoder;  // of the value whose parts are being decoded
    bool xml_references = false;  // the rules set: XML's, from the next tag on
};

int quarvel_attributes_open(quarvel_attributes** reader) {
    if (reader == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
    *reader = new (std::nothrow) quarvel_attributes();
    return *reader == nullptr ? QUARVEL_ERROR_NO_MEMORY : QUARVEL_OK;
}

void quarvel_attributes_close(quarvel_attributes* reader) { delete reader; }

int quarvel_attributes_set_rules(quarvel_attributes* reader, int rules) {
    if (reader == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
    if (!known_rules(rules)) return QUARVEL_ERROR_BAD_ARGUMENT;
    reader->reader.set_markup_rules(rules != rules_listing);
    reader->xml_references = rules == rules_xml;
    return QUARVEL_OK;
}

int quarvel_attributes_feed(quarvel_attributes* reader, const void* bytes, size_t length, unsigned flags) {
    if (reader == nullptr || (bytes == nullptr && length > 0)) return QUARVEL_ERROR_NULL_ARGUMENT;
    const bool continued = (flags & QUARVEL_CONTINUED) != 0;
    if (!reader->reader.feed(static_cast<const char*>(bytes), length, continued,
                             (flags & QUARVEL_TRUNCATED) != 0))
        return QUARVEL_ERROR_BAD_ARGUMENT;
    if (!continued) {
        reader->decoder.set_xml(reader->xml_references);
        reader->decoder.reset();
    }
    return QUARVEL_OK;
}

int quarvel_attributes_next(quarvel_attributes* reader, quarvel_attribute* attribute) {
    if (reader == nullptr || attribute == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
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
