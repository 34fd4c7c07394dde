// SPDX-License-Identifier: MIT
// text_elements.cpp - the table of elements, hashed by the compiler.
#include "listing/text_elements.h"

#include "tokenizer/markup_tags.h"

namespace {

// Maps element names to their effect on a page's text. The compiler turns one list of names into a
// hash table: a name of up to eight bytes is packed into a 64-bit key and stored in the slot that
// the header's inline lookup computes from the same key. Longer names stay out of the table and
// are found by text_long_element, which walks the list itself. Both ways draw on that list, so an
// element is added or changed there alone.
struct Entry {
    const char* name;
    TextElement element;
};

using E = TextElement;
// Names must be in lower case, as the lookups fold only the page's bytes. Order does not matter,
// but a short name listed twice meets itself in its slot and stops the build. PageText sizes
// raw_name_ by text_element_name_most, so a name of more than ten bytes needs that constant
// raised.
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

constexpr std::size_t length_of(const char* name) {
    std::size_t n = 0;
    while (name[n] != 0) ++n;
    return n;
}

constexpr std::uint64_t key_of(const char* name) {
    std::uint64_t key = 0;
    // The first byte goes lowest, as text_word_at loads it: "td" becomes 0x6474. A ninth byte
    // would mean a shift by 64, which is undefined, so longer names must be kept away from here.
    for (std::size_t i = 0; name[i] != 0; ++i) key |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    return key;
}

constexpr TextElementTable make_table() {
    TextElementTable table;
    for (const Entry& entry : kElements) {
        if (length_of(entry.name) > 8) continue;
        const unsigned slot = text_element_slot(key_of(entry.name));
        // A second name in a slot overwrites the first, which lookups would then miss. The clash
        // is recorded so that the assertion below fails the build; a new name may therefore call
        // for another multiplier.
        if (table.keys[slot] != 0) table.perfect = false;
        table.keys[slot] = key_of(entry.name);
        table.elements[slot] = entry.element;
    }
    return table;
}

constexpr TextElementTable made_table = make_table();
static_assert(made_table.perfect, "each name of up to eight bytes has a slot of its own");

}  // namespace

// The header's extern declaration gives this external linkage, which constexpr alone would not, so
// the inline lookup can reach it from other sources.
constexpr TextElementTable text_element_table = made_table;

TextElement text_long_element(const unsigned char* name, std::size_t n, std::size_t* length) {
    for (const Entry& entry : kElements) {
        const std::size_t size = length_of(entry.name);
        // The size tests come first, so name[size] is read only inside the n bytes. With n = 11,
        // "blockquote>" passes and "blockquotes" does not; a name that fills all n bytes needs no
        // end byte.
        if (size <= 8 || size > n || (size < n && !text_ends_name(name[size]))) continue;
        std::size_t i = 0;
        while (i < size && ascii_lower(name[i]) == static_cast<unsigned char>(entry.name[i])) ++i;
        if (i == size) {
            *length = size;
            return entry.element;
        }
    }
    return TextElement::inline_element;
}
