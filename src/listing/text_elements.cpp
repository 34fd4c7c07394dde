// SPDX-License-Identifier: MIT
// text_elements.cpp - the table of elements, hashed by the compiler.
#include "listing/text_elements.h"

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
static_assert(sizeof kElements / sizeof kElements[0] < TextElementTable::slots / 2, "the table stays sparse");

constexpr TextElementKey key_of(const char* name) {
    TextElementKey key;
    std::size_t i = 0;
    for (; name[i] != 0; ++i) {
        const std::uint64_t byte = static_cast<unsigned char>(name[i]);
        if (i < 8) {
            key.head |= byte << (8 * i);
        } else {
            key.tail |= byte << (8 * (i - 8));
        }
    }
    key.tail |= static_cast<std::uint64_t>(i) << 56;
    return key;
}

constexpr TextElementTable make_table() {
    TextElementTable table;
    for (const Entry& entry : kElements) {
        const TextElementKey key = key_of(entry.name);
        unsigned slot = text_element_slot(key);
        while (table.used[slot]) slot = (slot + 1) & (TextElementTable::slots - 1);
        table.used[slot] = true;
        table.keys[slot] = key;
        table.elements[slot] = entry.element;
    }
    return table;
}

}  // namespace

constexpr TextElementTable text_element_table = make_table();
