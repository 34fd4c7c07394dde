// SPDX-License-Identifier: MIT
// attributes_fuzzer.cpp - the attribute reader and the reference decoder over arbitrary bytes.
//
// Byte 0 of a fuzz input chooses: bit 0, whether "<a " goes in front of the rest (so that
// most inputs are start tags); bits 1..7, a piece size 1..128 for one more reading. The rest
// is the tag. The tag is read whole, then in pieces of sizes 1, 2, 3, 5, 64, 4095, the chosen
// size and, for a tag of up to 64 bytes, every size; each reading must give the same
// attributes, each part must lie within the piece it was read from, and the flags of the
// parts must say which go on. Every piece is a heap copy of its own, freed before the next
// is fed, so that the address sanitizer sees any read past a piece or of a piece gone.
// Each value is decoded whole and, part by part, in every reading: the two must agree and
// stay within the documented bound. All of it is done under each rules: the listing rules'
// values, and those of HTML and XML (values to their own quote, line feeds kept, and under
// XML only XML's references decoded).
//
// The tag is also fed whole through the C interface (quarvel_attributes_feed, flags 0), which
// under the HTML and XML rules reads it by the markup run's tag walk where that takes it, and
// read with quarvel_attributes_next_whole, plain and decoded: its attributes, element and
// element cut must be those of the reader in pieces of every size up to 64, under each rules.
//
// Under the HTML and XML rules the same bytes are also lexed as a page, padded with text so
// that the lexer's own pass takes its tags: the attributes it finds in that pass for each whole
// tag (quarvel_next_batch_attributes, quarvel_attributes_feed_span) must be those that the
// reader finds in the tag whole and in pieces of every size, decoded values and element too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "attributes/attribute_reader.h"
#include "attributes/char_refs.h"
#include "quarvel/quarvel.h"

namespace {

struct Attr {
    std::string name;
    bool has_value = false;
    std::string value;
    std::string decoded;
    int quote = 0;
    bool operator==(const Attr& o) const {
        return name == o.name && has_value == o.has_value && value == o.value && decoded == o.decoded &&
               quote == o.quote;
    }
};

std::size_t decode_bound(std::size_t n) { return n + n / 4 + 64; }

bool within(const char* p, std::size_t n, const char* piece, std::size_t piece_length) {
    return n == 0 || (p >= piece && p + n <= piece + piece_length);
}

enum class Rules { listing, html, xml };

// Reads `tag` in pieces of `piece` bytes (the whole tag when piece is 0).
// `element_reader`, when given, is the reader used, which keeps the element's name after.
std::vector<Attr> read_tag(const std::string& tag, std::size_t piece, Rules rules,
                           AttributeReader* element_reader = nullptr) {
    AttributeReader own_reader;
    AttributeReader& reader = element_reader != nullptr ? *element_reader : own_reader;
    reader.set_markup_rules(rules != Rules::listing);
    CharRefDecoder decoder;
    decoder.set_xml(rules == Rules::xml);
    std::vector<Attr> got;
    bool open = false;
    if (piece == 0) piece = tag.size() + 1;
    std::size_t at = 0;
    std::vector<char> decoded;
    do {
        const std::size_t n = std::min(piece, tag.size() - at);
        const bool last = at + n == tag.size();
        std::unique_ptr<char[]> copy(new char[n + 1]);  // one byte more, so that n = 0 is a pointer
        if (n > 0) std::memcpy(copy.get(), tag.data() + at, n);
        FUZZ_CHECK(reader.feed(copy.get(), n, at > 0, !last), "a piece is taken", at);
        AttributePart part;
        AttributeReader::Step step;
        while ((step = reader.next(&part)) == AttributeReader::Step::part) {
            FUZZ_CHECK(part.goes_on_from == open, "CONTINUED says a part went on to this one", got.size());
            const bool blank = rules == Rules::listing && part.value != nullptr && part.value_length == 1 && part.value[0] == ' ';
            FUZZ_CHECK(within(part.name, part.name_length, copy.get(), n), "the name lies in its piece", at);
            FUZZ_CHECK(blank || within(part.value, part.value_length, copy.get(), n), "the value lies in its piece", at);
            if (!part.goes_on_from) got.emplace_back();
            Attr& a = got.back();
            FUZZ_CHECK(!(a.has_value && part.value == nullptr), "a value once begun stays", got.size());
            a.name.append(part.name, part.name_length);
            if (part.value != nullptr) {
                a.has_value = true;
                a.value.append(part.value, part.value_length);
            }
            a.quote = part.quote;
            open = part.goes_on;
            decoded.resize(decode_bound(part.value_length));
            std::size_t written = 0;
            FUZZ_CHECK(decoder.decode(reinterpret_cast<const unsigned char*>(part.value), part.value_length,
                                      !part.goes_on, decoded.data(), decoded.size(), &written),
                       "a part decodes within the bound", got.size());
            a.decoded.append(decoded.data(), written);
        }
        FUZZ_CHECK(step == (last ? AttributeReader::Step::end : AttributeReader::Step::more) ||
                       (step == AttributeReader::Step::end && got.empty()),
                   "a piece ends with more, the tag with its end", at);
        at += n;
    } while (at < tag.size());
    FUZZ_CHECK(!open, "the last part goes on to none", got.size());
    FUZZ_CHECK(reader.element_kept() <= static_cast<std::size_t>(attribute_element_most), "the element fits", 0);
    return got;
}

// The attributes of one whole tag through the C interface, as feed_span gives them.
std::vector<Attr> read_fed_span(quarvel_attributes* reader, quarvel_lexer* lexer, const quarvel_span& span) {
    FUZZ_CHECK(quarvel_attributes_feed_span(reader, lexer, &span) == QUARVEL_OK, "a tag is fed", span.offset);
    std::vector<Attr> got;
    quarvel_attribute part;
    std::vector<char> decoded;
    bool open = false;
    int status;
    while ((status = quarvel_attributes_next(reader, &part)) == QUARVEL_ATTRIBUTE) {
        if (!open) got.emplace_back();
        Attr& a = got.back();
        a.name.append(part.name, part.name_length);
        if (part.value != nullptr) {
            a.has_value = true;
            a.value.append(part.value, part.value_length);
        }
        a.quote = part.quote;
        open = (part.flags & QUARVEL_TRUNCATED) != 0;
        decoded.resize(decode_bound(part.value_length));
        std::size_t written = 0;
        FUZZ_CHECK(quarvel_attributes_decode(reader, &part, decoded.data(), decoded.size(), &written) == QUARVEL_OK,
                   "a part decodes", span.offset);
        a.decoded.append(decoded.data(), written);
    }
    FUZZ_CHECK(status == QUARVEL_END && !open, "a whole tag ends with its last attribute", span.offset);
    return got;
}

int rules_value(Rules rules) {
    return rules == Rules::listing ? QUARVEL_RULES_LISTING : rules == Rules::html ? QUARVEL_RULES_HTML : QUARVEL_RULES_XML;
}

// The attributes of `tag` fed whole to the C interface, each read whole with next_whole, and
// decoded in a second reading; the element and whether it was cut in `element` and `cut`.
std::vector<Attr> read_whole_fed(const std::string& tag, Rules rules, std::string& element, bool& cut) {
    quarvel_attributes* reader = nullptr;
    FUZZ_CHECK(quarvel_attributes_open(&reader) == QUARVEL_OK &&
                   quarvel_attributes_set_rules(reader, rules_value(rules)) == QUARVEL_OK,
               "a reader opens", 0);
    // A heap copy of the tag's own length, so that the address sanitizer sees any read past it.
    std::unique_ptr<char[]> copy(new char[tag.size() + 1]);
    if (!tag.empty()) std::memcpy(copy.get(), tag.data(), tag.size());
    std::vector<char> buffer(decode_bound(tag.size()));
    std::vector<Attr> got;
    for (const int decode : {0, 1}) {
        FUZZ_CHECK(quarvel_attributes_feed(reader, copy.get(), tag.size(), 0) == QUARVEL_OK, "a whole tag is fed", decode);
        quarvel_attribute a;
        std::size_t i = 0;
        int status;
        while ((status = quarvel_attributes_next_whole(reader, &a, buffer.data(), buffer.size(), decode)) ==
               QUARVEL_ATTRIBUTE) {
            FUZZ_CHECK(a.flags == 0 && a.name == buffer.data(), "a whole attribute lies at the buffer", i);
            if (decode == 0) {
                got.emplace_back();
                Attr& at = got.back();
                at.name.assign(a.name, a.name_length);
                at.has_value = a.value != nullptr;
                if (at.has_value) at.value.assign(a.value, a.value_length);
                at.quote = a.quote;
            } else {
                FUZZ_CHECK(i < got.size() && got[i].name == std::string(a.name, a.name_length) &&
                               got[i].has_value == (a.value != nullptr) && got[i].quote == a.quote,
                           "decoding reads the same attributes", i);
                if (a.value != nullptr) got[i].decoded.assign(a.value, a.value_length);
            }
            ++i;
        }
        FUZZ_CHECK(status == QUARVEL_END && i == got.size(), "a whole tag ends with its last attribute", i);
        const char* name = nullptr;
        std::size_t length = 0;
        const int element_status = quarvel_attributes_element(reader, &name, &length);
        FUZZ_CHECK(element_status == QUARVEL_OK || element_status == 1, "the element is told", element_status);
        element.assign(name, length);
        cut = element_status == 1;
    }
    quarvel_attributes_close(reader);
    return got;
}

// The tag fed whole to the C interface against the reader in pieces of every size up to 64.
void compare_whole_fed(const std::string& tag, Rules rules) {
    std::string element;
    bool cut = false;
    const std::vector<Attr> whole = read_whole_fed(tag, rules, element, cut);
    for (std::size_t piece = 0; piece <= 64 && piece <= tag.size(); ++piece) {
        AttributeReader reader;
        FUZZ_CHECK(read_tag(tag, piece, rules, &reader) == whole, "fed whole as read in pieces", piece);
        FUZZ_CHECK(element == std::string(reader.element(), reader.element_kept()) && cut == reader.element_cut(),
                   "fed whole, the element read in pieces", piece);
    }
}

// The page's whole tags, their attributes from the lexer's pass against the reader's.
void compare_same_pass(const std::string& tag, Rules rules, std::size_t chosen) {
    // Text behind, so that no tag lies in the last bytes, which the lexer reads one at a time.
    const std::string page = tag + "\n" + std::string(200, 'x') + "\n";
    quarvel_lexer* lexer = nullptr;
    quarvel_attributes* reader = nullptr;
    FUZZ_CHECK(quarvel_open_memory(&lexer, page.data(), page.size()) == QUARVEL_OK &&
                   quarvel_set_rules(lexer, rules_value(rules)) == QUARVEL_OK && quarvel_attributes_open(&reader) == QUARVEL_OK &&
                   quarvel_attributes_set_rules(reader, rules_value(rules)) == QUARVEL_OK,
               "a lexer and a reader open", 0);
    quarvel_span spans[16];
    int count;
    while ((count = quarvel_next_batch_attributes(lexer, spans, 16)) > 0) {
        for (int i = 0; i < count; ++i) {
            const quarvel_span& span = spans[i];
            if (span.kind != QUARVEL_TAG || (span.flags & (QUARVEL_TRUNCATED | QUARVEL_CONTINUED)) != 0) continue;
            const std::vector<Attr> got = read_fed_span(reader, lexer, span);
            const char* element = nullptr;
            std::size_t element_length = 0;
            quarvel_attributes_element(reader, &element, &element_length);
            const std::string element_got(element, element_length);
            const std::string bytes(span.bytes, span.length);
            std::vector<std::size_t> sizes = {0, 1, 2, 3, 5, 64, chosen};
            if (bytes.size() <= 64) {
                for (std::size_t k = 4; k <= bytes.size(); ++k) sizes.push_back(k);
            }
            for (std::size_t piece : sizes) {
                AttributeReader element_reader;
                FUZZ_CHECK(read_tag(bytes, piece, rules, &element_reader) == got,
                           "the lexer's pass gives the reader's attributes", piece);
                FUZZ_CHECK(element_got == std::string(element_reader.element(), element_reader.element_kept()),
                           "the lexer's pass gives the reader's element", piece);
            }
        }
    }
    FUZZ_CHECK(count == QUARVEL_END, "the page ends", count);
    quarvel_attributes_close(reader);
    quarvel_close(lexer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string tag = (data[0] & 1) ? "<a " : "";
    tag.append(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t chosen = 1 + (data[0] >> 1);

    for (const Rules rules : {Rules::listing, Rules::html, Rules::xml}) {
        const std::vector<Attr> whole = read_tag(tag, 0, rules);
        // Each value decoded whole: the same bytes as part by part, within a quarter more.
        for (const Attr& a : whole) {
            std::vector<char> out(decode_bound(a.value.size()));
            std::size_t written = 0;
            CharRefDecoder decoder;
            decoder.set_xml(rules == Rules::xml);
            FUZZ_CHECK(decoder.decode(reinterpret_cast<const unsigned char*>(a.value.data()), a.value.size(), true,
                                      out.data(), out.size(), &written),
                       "a value decodes within the bound", 0);
            FUZZ_CHECK(written <= a.value.size() + a.value.size() / 4, "decoding grows a value by a quarter at most", 0);
            FUZZ_CHECK(std::string(out.data(), written) == a.decoded, "decoded whole as in parts", 0);
        }
        std::vector<std::size_t> sizes = {1, 2, 3, 5, 64, 4095, chosen};
        if (tag.size() <= 64) {
            for (std::size_t k = 4; k <= tag.size(); ++k) sizes.push_back(k);
        }
        for (std::size_t piece : sizes) {
            FUZZ_CHECK(read_tag(tag, piece, rules) == whole, "the same attributes in pieces as whole", piece);
        }
        compare_whole_fed(tag, rules);
        if (rules != Rules::listing) compare_same_pass(tag, rules, chosen);
    }
    return 0;
}
