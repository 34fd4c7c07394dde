// SPDX-License-Identifier: MIT
// char_refs.h - decoding the character references of an attribute value or of a page's text
// into UTF-8, as the HTML standard decodes them in each, over bytes that may come in parts.
// Bytes that are not part of a reference pass as they are; nothing else is checked.
#pragma once
#include <cstddef>
#include <cstdint>

// The most bytes of a reference that the decoder holds between two parts: the '&' and the
// longest name of the table (31 letters and digits before its ';') with one more.
inline constexpr int char_ref_held_most = 33;

// A decoder of one value at a time; a plain value with no state outside itself, so a caller
// may copy it to try a part again. Starts (and is left, after a last part) ready for a value.
class CharRefDecoder {
public:
    // `in_text`: the references of a page's text, where an old name without its ';' is
    // decoded whatever follows it ("&notit" is "\u00ACit"); otherwise those of an attribute
    // value, where it stays as written before '=', a letter or a digit (a URL's "&not=2").
    explicit CharRefDecoder(bool in_text = false) : in_text_(in_text) {}

    // XML's references instead: numeric ones, and of the named ones only the five that XML
    // predefines (amp, lt, gt, apos, quot), each with its ';'. A number stands for its code
    // point as it is, with no mending of the old Windows code page's.
    void set_xml(bool xml) { xml_ = xml; }

    // Decodes the `n` bytes at `in`, the next part of the value; `last` says the value ends
    // after them. Writes into out[0..room) and stores the count at *written. Returns false,
    // with the decoder in an unspecified state, when the bytes did not fit.
    bool decode(const unsigned char* in, std::size_t n, bool last, char* out, std::size_t room,
                std::size_t* written);

    // Forgets any reference held: ready for a new value.
    void reset() {
        const bool xml = xml_;
        *this = CharRefDecoder(in_text_);
        xml_ = xml;
    }

    // Whether part of a reference is held, to be decoded with the bytes that follow.
    bool holds_reference() const { return state_ != State::plain; }

private:
    struct Sink;
    enum class State : std::uint8_t { plain, ampersand, hash, hex_mark, decimal, hex, named };

    // Takes one byte in the state at hand; false when the sink is full.
    bool take(unsigned char byte, Sink& sink);
    // Ends the reference at hand with `next` (or -1 at the end of the value) after it; tells
    // whether `next` was used up by it (a ';'). False when the sink is full.
    bool settle(int next, bool* used, Sink& sink);
    bool settle_named(int next, bool* used, Sink& sink);
    bool settle_xml_named(int next, bool* used, Sink& sink);

    bool in_text_ = false;
    bool xml_ = false;
    State state_ = State::plain;
    std::uint32_t number_ = 0;  // of a numeric reference, held at 0x110000 once past 0x10FFFF
    int held_length_ = 0;       // bytes in held_: the name's letters and digits, or the 'x'
    unsigned char held_[char_ref_held_most] = {};
};

// The UTF-8 bytes of the named reference `name` (its bytes after the '&', with its ';' if it
// has one) at *utf8 and their count, or 0 when the table has no such name.
int char_ref_lookup(const char* name, std::size_t length, const char** utf8);
