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

// A name of up to 10 bytes as two words, lower-cased: the first eight bytes, then the rest
// with the length in the top byte (so "a" and "a\0" differ).
struct TextElementKey {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    constexpr bool operator==(const TextElementKey& other) const { return head == other.head && tail == other.tail; }
};

// The table: open addressing, each name in the first free slot from its hash on.
struct TextElementTable {
    static constexpr int slot_bits = 8;
    static constexpr int slots = 1 << slot_bits;
    TextElementKey keys[slots] = {};
    TextElement elements[slots] = {};
    bool used[slots] = {};
};
extern const TextElementTable text_element_table;

constexpr unsigned text_element_slot(const TextElementKey& key) {
    // One multiply: the top byte of the product hangs on every bit of the sum.
    const std::uint64_t mixed = (key.head + key.tail) * 0x9E3779B97F4A7C15u;
    return static_cast<unsigned>(mixed >> (64 - TextElementTable::slot_bits));
}

inline TextElement text_element_of_key(TextElementKey key, std::size_t length) {
    const TextElementTable& table = text_element_table;
    key.tail |= static_cast<std::uint64_t>(length) << 56;
    for (unsigned slot = text_element_slot(key); table.used[slot]; slot = (slot + 1) & (TextElementTable::slots - 1)) {
        if (table.keys[slot] == key) return table.elements[slot];
    }
    return TextElement::inline_element;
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

// The eight bytes with 'A' to 'Z' made lower case.
inline std::uint64_t text_name_lower(std::uint64_t x) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const std::uint64_t low7 = x & ~highs;
    const std::uint64_t from_a = low7 + ones * (0x80 - 'A');
    const std::uint64_t past_z = low7 + ones * (0x80 - 'Z' - 1);
    return x | (((from_a ^ past_z) & ~x & highs) >> 2);
}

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

// The first 16 of the `n` bytes at `bytes` as two such numbers, zero bytes past the n, read
// without a byte past them: short ones in two loads that overlap, as a small copy does.
inline void text_sixteen_at(const unsigned char* bytes, std::size_t n, std::uint64_t* first, std::uint64_t* second) {
    if (n >= 16) {
        *first = text_word_at(bytes);
        *second = text_word_at(bytes + 8);
    } else if (n >= 8) {
        *first = text_word_at(bytes);
        *second = n == 8 ? 0 : text_word_at(bytes + n - 8) >> (8 * (16 - n));
    } else if (n >= 4) {
        *first = text_load<std::uint32_t>(bytes) | text_load<std::uint32_t>(bytes + n - 4) << (8 * (n - 4));
        *second = 0;
    } else {
        *first = (n > 0 ? bytes[0] : 0u) | (n > 1 ? bytes[1] << 8 : 0u) | (n > 2 ? bytes[2] << 16 : 0u);
        *second = 0;
    }
}

// The element whose name begins the `n` bytes at `name` and runs to a blank, '/', '>' or
// their end (or a control byte: no element of the table has one), ASCII case-blind; stores
// the name's length at *length when it is at most text_element_name_most bytes (any longer
// name is an inline element's).
inline TextElement text_element(const unsigned char* name, std::size_t n, std::size_t* length) {
    // Sixteen bytes of name in two words, zero bytes behind a short tag's, which end the name.
    std::uint64_t first;
    std::uint64_t second;
    text_sixteen_at(name, n, &first, &second);
    const std::uint64_t first_ends = text_name_ends(first);
    TextElementKey key;
    std::size_t end;
    if (first_ends != 0) {
        end = static_cast<std::size_t>(__builtin_ctzll(first_ends)) / 8;
        key.head = end == 0 ? 0 : text_name_lower(first) & (~std::uint64_t{0} >> (64 - 8 * end));
    } else {
        const std::uint64_t second_ends = text_name_ends(second);
        end = second_ends == 0 ? 16 : 8 + static_cast<std::size_t>(__builtin_ctzll(second_ends)) / 8;
        if (end > text_element_name_most) return TextElement::inline_element;
        key.head = text_name_lower(first);
        key.tail = end == 8 ? 0 : text_name_lower(second) & (~std::uint64_t{0} >> (64 - 8 * (end - 8)));
    }
    *length = end;
    return text_element_of_key(key, end);
}
