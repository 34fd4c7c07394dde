// SPDX-License-Identifier: MIT
// text_elements.h - what each element a page's text cares about does to that text: the
// elements whose content is hidden, those that stand as blocks on lines of their own, the
// tables, lists and preformatted ones. Every other element is inline and changes nothing.
#pragma once
#include <cstddef>
#include <cstdint>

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

// What the element named by the `length` bytes at `name` is, ASCII case-blind.
TextElement text_element(const char* name, std::size_t length);
