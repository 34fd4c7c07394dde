// SPDX-License-Identifier: MIT
// text_elements.h - what each element a page's text cares about does to that text: the
// elements whose content is hidden, those that stand as blocks on lines of their own, the
// tables, lists and preformatted ones. Every other element is inline and changes nothing.
// The lookup is inline, as it runs once per tag; the table is made by the compiler.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

enum class TextElement : std::uint8_t {
    inline_element,  // every name not below
    block,           // a line break at its start and end
    block_closing_p, // the same, and its start ends an open p
    paragraph,       // p: a blank line around it
    heading,         // h1-h6: a blank line around them; they end an open p
    list,            // ul, ol, dl: a blank line around the outermost
    preformatted,    // pre, listing: whitespace as written, the first line feed dropped
    table,           // its rows and cells are its own
    row,             // tr: a line of its own
    cell,            // td, th: a tab before all but a row's first
    line_break,      // br
    hidden_template, // template: hidden with what it holds, nested ones counted
    hidden_raw,      // title, script, style, noscript, iframe, noembed, noframes: hidden, and
                     // nothing in them is markup up to their end tag
    textarea,        // shown raw up to its end tag, whitespace kept, references decoded
    xmp,             // shown raw up to its end tag, references not decoded
    plaintext,       // shown raw to the end of the input
};

// The longest element name of the table, in bytes.
inline constexpr std::size_t text_element_name_most = 10;

// The names of up to eight bytes, each a number whose lowest byte is its first (and no zero
// byte in it), placed by a hash that gives each its own slot: one multiply, one load and one
// compare look a name up. The three longer names are compared one by one.
struct TextElementTable {
    static constexpr int slot_bits = 8;
    static constexpr int slots = 1 << slot_bits;
    static constexpr std::uint64_t multiplier = 0x23ec75979615a32fu;  // found by trying: no two names share a slot
    std::uint64_t keys[slots] = {};  // 0: a free slot, which no name matches
    TextElement elements[slots] = {};
    bool perfect = true;  // no two names met in a slot
};
extern const TextElementTable text_element_table;

constexpr unsigned text_element_slot(std::uint64_t key) {
    return static_cast<unsigned>((key * TextElementTable::multiplier) >> (64 - TextElementTable::slot_bits));
}

// Eight bytes at a time: the high bit of each byte that ends a name (any byte up to the
// blank, which takes in the page's blanks and the zero byte, and '/' and '>'). Exact for the
// lowest such byte, which is all that is looked at.
inline std::uint64_t text_name_ends(std::uint64_t x) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const std::uint64_t slash = x ^ (ones * '/');
    const std::uint64_t gt = x ^ (ones * '>');
    const std::uint64_t up_to_blank = (x - ones * 0x21) & ~x;
    const std::uint64_t is_slash = (slash - ones) & ~slash;
    const std::uint64_t is_gt = (gt - ones) & ~gt;
    return (up_to_blank | is_slash | is_gt) & highs;
}

// The same for one byte.
constexpr bool text_ends_name(unsigned char c) { return c <= ' ' || c == '/' || c == '>'; }

// Eight bytes, or four (Word), as a number whose lowest byte is the first in memory.
template <class Word>
inline std::uint64_t text_load(const unsigned char* bytes) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < sizeof(Word); ++i) word |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return word;
#else
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
#endif
}
inline std::uint64_t text_word_at(const unsigned char* bytes) { return text_load<std::uint64_t>(bytes); }

// Such a number stored as the eight bytes it was loaded from.
inline void text_store_word(unsigned char* at, std::uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (std::size_t i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(word >> (8 * i));
#else
    std::memcpy(at, &word, sizeof word);
#endif
}

// The first of the `n` (fewer than eight) bytes at `bytes` as such a number, zero bytes
// past the n, read without a byte past them: in two loads that overlap, as a small copy does.
inline std::uint64_t text_short_word_at(const unsigned char* bytes, std::size_t n) {
    if (n >= 4) return text_load<std::uint32_t>(bytes) | text_load<std::uint32_t>(bytes + n - 4) << (8 * (n - 4));
    return (n > 0 ? bytes[0] : 0u) | (n > 1 ? bytes[1] << 8 : 0u) | (n > 2 ? bytes[2] << 16 : 0u);
}

// The element of a name of more than eight bytes (its first eight at `name`, then up to a
// name's end), or inline_element; its length at *length when at most
// text_element_name_most bytes.
TextElement text_long_element(const unsigned char* name, std::size_t n, std::size_t* length);

// The element whose name begins the `n` bytes at `name` and runs to a blank, '/', '>' or
// their end (or a control byte: no element of the table has one), ASCII case-blind; stores
// the name's length at *length when it is at most text_element_name_most bytes (any longer
// name is an inline element's).
inline TextElement text_element(const unsigned char* name, std::size_t n, std::size_t* length) {
    // Eight bytes of name, zero bytes behind a short tag's, which end the name.
    const std::uint64_t first = n >= 8 ? text_word_at(name) : text_short_word_at(name, n);
    const std::uint64_t ends = text_name_ends(first);
    // The names of the table are letters and digits, which the 0x20 bit makes lower case
    // or leaves; no other byte that a name may hold becomes one of them with it.
    std::uint64_t key = first | 0x2020202020202020u;
    if (ends != 0) {
        const auto end = static_cast<unsigned>(__builtin_ctzll(ends)) / 8;  // 0 to 7
        key &= (std::uint64_t{1} << (8 * end)) - 1;
        *length = end;
    } else if (n == 8 || text_ends_name(name[8])) {
        *length = 8;
    } else {
        return text_long_element(name, n, length);
    }
    const TextElementTable& table = text_element_table;
    const unsigned slot = text_element_slot(key);
    return table.keys[slot] == key ? table.elements[slot] : TextElement::inline_element;
}
