// SPDX-License-Identifier: MIT
#include "input_shapes.h"

namespace {

// Gives exactly n bytes: whole copies of the 77-byte base, then a cut that may fall inside a word.
// words(71) ends in the "t" of "tempor".
std::string words(std::size_t n) {
    static const std::string base =
        "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor ";
    std::string s;
    while (s.size() < n) s += base;
    s.resize(n);
    return s;
}

// Copies whole units until the size reaches `bytes`, so the result overshoots by less than one
// unit, and even bytes = 0 gives one copy. The unit must not be empty, or a non-zero size is never
// reached.
std::string repeat(const std::string& unit, std::size_t bytes) {
    std::string s;
    s.reserve(bytes + unit.size());
    do s += unit;
    while (s.size() < bytes);
    return s;
}

std::string pattern(Shape shape) {
    switch (shape) {
    case Shape::plain_text:
        return words(71) + "\n";
    case Shape::tag_dense:
        return "<li class=\"toctree-l2\"><a class=\"reference internal\" href=\"lib/x.html#s\">"
               "<span class=\"n\">item</span></a></li>\n<tr><td><p>cell</p></td><td>"
               "<code>x</code></td></tr>\n";
    case Shape::long_attributes:
        return "<img src=\"picture.png\" alt=\"" + words(3000) + "\" title=\"t\"><p>text</p>\n";
    case Shape::comments:
        return "<p>a</p><!-- a comment on one line -->\n<!--\n  a comment\n  of several lines "
               "with - dashes -\n-->\n<div>b</div>\n";
    case Shape::quote_blanks: {
        std::string tag = "<a b=\"";
        // Each round adds 44 bytes, so the quoted value is 6600 bytes long.
        for (int i = 0; i < 150; ++i) tag += std::string(40, ' ') + "word";
        return tag + "\">\n";
    }
    case Shape::directives: {
        std::string tag = "<a href=";
        // Each directive carries its own quotes and '>' inside the outer, unquoted value.
        for (int i = 0; i < 150; ++i) tag += "<!--#echo var=\"v" + std::to_string(i) + "\" -->";
        return tag + ">x\n";
    }
    case Shape::long_line:
        return words(4096);
    case Shape::zeros:
        // The count constructor keeps the zero bytes; a literal would end at the first.
        return std::string(4096, '\0');
    case Shape::line_feeds:
        return std::string(4096, '\n');
    case Shape::open_comment:
        return "  a line of the comment - with a dash, a > sign and -- two dashes > \n";
    }
    return {};
}

}  // namespace

std::string make_input(Shape shape, std::size_t bytes) {
    std::string s = repeat(pattern(shape), bytes);
    // Put in after repeating, so the comment opens once; the pattern never holds "-->".
    if (shape == Shape::open_comment) s.insert(0, "<!-- never closed\n");
    // The pattern has no line feed, so its copies join into one line, ended here.
    if (shape == Shape::long_line) s += "\n";
    return s;
}
