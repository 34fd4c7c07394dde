// SPDX-License-Identifier: MIT
// text_elements.cpp - the table of elements, found by a hash of the lower-cased name: a tag's
// element is looked up once per tag, so it costs a multiply and a compare or two.
#include "listing/text_elements.h"

#include <cstring>

namespace {

struct Entry {
    const char* name;
    TextElement element;
};

using E = TextElement;
constexpr Entry kElements[] = {
    {"address", E::block_closing_p},  {"article", E::block_closing_p}, {"aside", E::block_closing_p},
    {"blockquote", E::block_closing_p}, {"body", E::block},            {"caption", E::block},
    {"center", E::block_closing_p},   {"dd", E::block_closing_p},      {"details", E::block_closing_p},
    {"dialog", E::block_closing_p},   {"dir", E::block_closing_p},     {"div", E::block_closing_p},
    {"dl", E::list},                  {"dt", E::block_closing_p},      {"fieldset", E::block_closing_p},
    {"figcaption", E::block_closing_p}, {"figure", E::block_closing_p}, {"footer", E::block_closing_p},
    {"form", E::block_closing_p},     {"frameset", E::block},          {"h1", E::heading},
    {"h2", E::heading},               {"h3", E::heading},              {"h4", E::heading},
    {"h5", E::heading},               {"h6", E::heading},              {"header", E::block_closing_p},
    {"hgroup", E::block_closing_p},   {"hr", E::block_closing_p},      {"html", E::block},
    {"legend", E::block},             {"li", E::block_closing_p},      {"listing", E::preformatted},
    {"main", E::block_closing_p},     {"menu", E::block_closing_p},    {"nav", E::block_closing_p},
    {"ol", E::list},                  {"optgroup", E::block},          {"option", E::block},
    {"p", E::paragraph},              {"plaintext", E::plaintext},     {"pre", E::preformatted},
    {"section", E::block_closing_p},  {"summary", E::block_closing_p}, {"table", E::table},
    {"tbody", E::block},              {"tfoot", E::block},             {"thead", E::block},
    {"tr", E::row},                   {"ul", E::list},                 {"xmp", E::xmp},
    {"textarea", E::textarea},        {"td", E::cell},                 {"th", E::cell},
    {"br", E::line_break},            {"template", E::hidden_template}, {"title", E::hidden_raw},
    {"script", E::hidden_raw},        {"style", E::hidden_raw},        {"noscript", E::hidden_raw},
    {"iframe", E::hidden_raw},        {"noembed", E::hidden_raw},      {"noframes", E::hidden_raw},
};

// A name of up to 10 bytes as two words, lower-cased: the first eight bytes, then the rest
// with the length in the top byte (so "a" and "a\0" differ).
struct Key {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    bool operator==(const Key& other) const { return head == other.head && tail == other.tail; }
};

constexpr unsigned char ascii_lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

Key key_of(const char* name, std::size_t length) {
    Key key;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint64_t byte = ascii_lower(static_cast<unsigned char>(name[i]));
        if (i < 8) {
            key.head |= byte << (8 * i);
        } else {
            key.tail |= byte << (8 * (i - 8));
        }
    }
    key.tail |= static_cast<std::uint64_t>(length) << 56;
    return key;
}

constexpr int kSlotBits = 8;
constexpr int kSlots = 1 << kSlotBits;
static_assert(sizeof kElements / sizeof kElements[0] < kSlots / 2, "the table stays sparse");

unsigned slot_of(const Key& key) {
    const std::uint64_t mixed = (key.head ^ (key.tail * 0x9E3779B97F4A7C15u)) * 0xFF51AFD7ED558CCDu;
    return static_cast<unsigned>(mixed >> (64 - kSlotBits));
}

// Open addressing: each name in the first free slot from its hash on.
struct Table {
    Key keys[kSlots];
    TextElement elements[kSlots];
    bool used[kSlots] = {};

    Table() {
        for (const Entry& entry : kElements) {
            const Key key = key_of(entry.name, std::strlen(entry.name));
            unsigned slot = slot_of(key);
            while (used[slot]) slot = (slot + 1) & (kSlots - 1);
            used[slot] = true;
            keys[slot] = key;
            elements[slot] = entry.element;
        }
    }
};

}  // namespace

TextElement text_element(const char* name, std::size_t length) {
    static const Table table;
    if (length == 0 || length > text_element_name_most) return TextElement::inline_element;
    const Key key = key_of(name, length);
    for (unsigned slot = slot_of(key); table.used[slot]; slot = (slot + 1) & (kSlots - 1)) {
        if (table.keys[slot] == key) return table.elements[slot];
    }
    return TextElement::inline_element;
}
