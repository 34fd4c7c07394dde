// SPDX-License-Identifier: MIT
// markup_state.h - what the HTML and XML rules keep between two tokens: the markup under way
// and where inside it, the content model of the text, and the counts that switch it. All of
// it is a few bytes, whatever the input, so that a token cut anywhere goes on where it was.
#pragma once
#include <cstdint>

// The markup a token holds, known from its first bytes (markup_html.h, markup_xml.h).
enum class Markup : std::uint8_t {
    none,           // text
    start_tag,      // "<" and a name
    end_tag,        // "</" and a name
    html_comment,   // "<!--", as HTML's comment states read it
    xml_comment,    // "<!--" to "-->"
    bogus_comment,  // HTML: "<?", "<!" of no known kind, "</" and no letter: to the first '>'
    html_doctype,   // HTML: "<!DOCTYPE", to the first '>'
    xml_doctype,    // XML: "<!DOCTYPE" with its internal subset
    cdata,          // "<![CDATA[" to "]]>"
    instruction,    // XML: "<?" to "?>", the XML declaration among them
};

// Where inside a markup token the reading stands. One set for every kind of markup; the
// states of a tag are those of an HTML tokenizer that can move a boundary.
enum class Inside : std::uint8_t {
    // Tags.
    tag_name,
    before_attribute_name,
    attribute_name,
    after_attribute_name,
    before_value,
    double_quoted,
    single_quoted,
    unquoted,
    after_quoted,
    self_closing,
    // HTML comments: the dashes and the bang that may close them (XML uses the last three).
    comment_start,
    comment_start_dash,
    comment_body,
    comment_end_dash,
    comment_end,
    comment_end_bang,
    // Markup that the first '>' closes.
    up_to_gt,
    // CDATA sections: the brackets in front of the '>'.
    cdata_body,
    cdata_bracket,
    cdata_brackets,
    // Processing instructions: a '?' in front of the '>'.
    instruction_body,
    instruction_question,
    // An XML DOCTYPE: outside the subset and inside, the literals, and the comments and
    // instructions of the subset, whose '>' and quotes close nothing of the DOCTYPE.
    doctype,
    doctype_double,
    doctype_single,
    subset,
    subset_double,
    subset_single,
    subset_lt,
    subset_lt_bang,
    subset_lt_bang_dash,
    subset_comment,
    subset_comment_dash,
    subset_comment_dashes,
    subset_instruction,
    subset_instruction_question,
};

// HTML's content models: how the text behind a start tag is read.
enum class Content : std::uint8_t { data, rcdata, rawtext, script, plaintext };

// Where script data stands among its escapes, which decide whether a "</script" ends it.
enum class ScriptState : std::uint8_t {
    data,
    less_than,
    escape_start,
    escape_start_dash,
    escaped,
    escaped_dash,
    escaped_dash_dash,
    escaped_less_than,
    double_escape_start,
    double_escaped,
    double_escaped_dash,
    double_escaped_dash_dash,
    double_escaped_less_than,
    double_escape_end,
};

struct MarkupState {
    // The tag names the rules look at are short; a longer one is kept as too long.
    static constexpr int name_room = 10;
    static constexpr std::uint8_t name_too_long = name_room + 1;

    Markup open = Markup::none;   // the markup of the token under way; none in text
    Inside inside = Inside::tag_name;
    std::uint8_t opening = 0;     // bytes of its opening ("<!--", "<![CDATA[") still to come
    bool self_closed = false;     // the tag's '>' came right after a '/'
    std::uint8_t name_length = 0; // the tag's name so far, lowercased
    char name[name_room] = {};
    Content content = Content::data;
    ScriptState script = ScriptState::data;
    std::uint8_t end_length = 0;  // the name of the end tag that ends the raw text
    char end_name[name_room + 1] = {};  // and a zero byte
    std::uint8_t temporary_length = 0;  // the name after "<" or "</" inside escaped script data
    char temporary[name_room] = {};
    std::int32_t foreign_depth = 0;     // svg and math start tags whose end tag has not come
};
