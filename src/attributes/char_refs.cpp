// SPDX-License-Identifier: MIT
// char_refs.cpp - the reference decoder: one small state per stage of a reference, the named
// table searched by halves among the names of the same first byte, numbers mended as the
// standard says.
#include "attributes/char_refs.h"

#include <cstring>

namespace {

struct NamedRef {
    const char* name;
    int name_length;
    const char* utf8;
    int utf8_length;
};

constexpr NamedRef kNamedRefs[] = {
#include "attributes/char_ref_table.inc"
};
constexpr std::size_t kNamedRefCount = sizeof kNamedRefs / sizeof kNamedRefs[0];

// Where the names of each first byte begin in the table, which is in byte order: a search
// looks only among the names that begin as the one sought.
struct FirstByteIndex {
    std::uint16_t begin[257] = {};
};
constexpr FirstByteIndex make_first_byte_index() {
    FirstByteIndex index;
    std::size_t at = 0;
    for (int c = 0; c < 256; ++c) {
        index.begin[c] = static_cast<std::uint16_t>(at);
        while (at < kNamedRefCount && static_cast<unsigned char>(kNamedRefs[at].name[0]) == c) ++at;
    }
    index.begin[256] = static_cast<std::uint16_t>(at);
    return index;
}
constexpr FirstByteIndex kFirstByteIndex = make_first_byte_index();
static_assert(kFirstByteIndex.begin[256] == kNamedRefCount, "the table is in byte order");

constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool is_alnum(unsigned char c) { return is_digit(c) || is_alpha(c); }
constexpr bool is_hex(unsigned char c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
constexpr int hex_value(unsigned char c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// What the numbers 0x80 to 0x9F stand for: the characters that the old Windows code page put
// there (0 where it had none, and the number stays as it is).
constexpr std::uint16_t kC1Replacements[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The longest name without its ';' that the table allows without one ("frac34" and the like).
constexpr int kLegacyNameMost = 6;

}  // namespace

// Where decoded bytes go: the caller's buffer, with a check of its room on every write.
struct CharRefDecoder::Sink {
    char* out;
    std::size_t room;
    std::size_t n = 0;

    bool put(const void* bytes, std::size_t count) {
        if (count > room - n) return false;
        std::memcpy(out + n, bytes, count);
        n += count;
        return true;
    }
    bool put(unsigned char byte) { return put(&byte, 1); }

    // A code point as UTF-8, after the standard's mending of what no character may be (with
    // `c1_mended`, also of the numbers the old Windows code page gave characters).
    bool put_code_point(std::uint32_t cp, bool c1_mended) {
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            cp = 0xFFFD;
        } else if (c1_mended && cp >= 0x80 && cp <= 0x9F && kC1Replacements[cp - 0x80] != 0) {
            cp = kC1Replacements[cp - 0x80];
        }
        unsigned char b[4];
        int count;
        if (cp < 0x80) {
            b[0] = static_cast<unsigned char>(cp);
            count = 1;
        } else if (cp < 0x800) {
            b[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
            b[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            count = 2;
        } else if (cp < 0x10000) {
            b[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
            b[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            b[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            count = 3;
        } else {
            b[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
            b[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            b[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            b[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            count = 4;
        }
        return put(b, static_cast<std::size_t>(count));
    }
};

int char_ref_lookup(const char* name, std::size_t length, const char** utf8) {
    if (length == 0) return 0;
    const auto first = static_cast<unsigned char>(name[0]);
    std::size_t low = kFirstByteIndex.begin[first];
    std::size_t high = kFirstByteIndex.begin[first + 1];
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        const NamedRef& ref = kNamedRefs[mid];
        const std::size_t ref_length = static_cast<std::size_t>(ref.name_length);
        const int order = std::memcmp(ref.name, name, ref_length < length ? ref_length : length);
        if (order == 0 && ref_length == length) {
            *utf8 = ref.utf8;
            return ref.utf8_length;
        }
        if (order < 0 || (order == 0 && ref_length < length)) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return 0;
}

bool CharRefDecoder::decode(const unsigned char* in, std::size_t n, bool last, char* out,
                            std::size_t room, std::size_t* written) {
    Sink sink{out, room};
    std::size_t i = 0;
    while (i < n) {
        if (state_ == State::plain) {
            // The bytes up to the next '&' pass as they are, in one copy.
            const void* amp = std::memchr(in + i, '&', n - i);
            const std::size_t run = amp ? static_cast<std::size_t>(static_cast<const unsigned char*>(amp) - in) - i : n - i;
            if (!sink.put(in + i, run)) return false;
            i += run;
            if (i == n) break;
            state_ = State::ampersand;
            ++i;
            continue;
        }
        if (!take(in[i], sink)) return false;
        ++i;
    }
    if (last) {
        bool used = false;
        if (!settle(-1, &used, sink)) return false;
    }
    *written = sink.n;
    return true;
}

bool CharRefDecoder::take(unsigned char c, Sink& sink) {
    switch (state_) {
    case State::plain:
        if (c == '&') {
            state_ = State::ampersand;
            return true;
        }
        return sink.put(c);
    case State::ampersand:
        if (c == '#') {
            state_ = State::hash;
            return true;
        }
        if (is_alnum(c)) {
            state_ = State::named;
            held_[0] = c;
            held_length_ = 1;
            return true;
        }
        break;
    case State::hash:
        if (c == 'x' || c == 'X') {
            state_ = State::hex_mark;
            held_[0] = c;
            held_length_ = 1;
            return true;
        }
        if (is_digit(c)) {
            state_ = State::decimal;
            number_ = static_cast<std::uint32_t>(c - '0');
            return true;
        }
        break;
    case State::hex_mark:
        if (is_hex(c)) {
            state_ = State::hex;
            number_ = static_cast<std::uint32_t>(hex_value(c));
            return true;
        }
        break;
    case State::decimal:
        if (is_digit(c)) {
            number_ = number_ * 10 + static_cast<std::uint32_t>(c - '0');
            if (number_ > 0x10FFFF) number_ = 0x110000;
            return true;
        }
        break;
    case State::hex:
        if (is_hex(c)) {
            number_ = number_ * 16 + static_cast<std::uint32_t>(hex_value(c));
            if (number_ > 0x10FFFF) number_ = 0x110000;
            return true;
        }
        break;
    case State::named:
        if (is_alnum(c) && held_length_ < char_ref_held_most) {
            held_[held_length_++] = c;
            return true;
        }
        break;
    }
    // The byte ends the reference at hand; unless the reference took it (its ';'), it is
    // read again from the plain state (it may begin the next reference).
    bool used = false;
    if (!settle(c, &used, sink)) return false;
    return used || take(c, sink);
}

bool CharRefDecoder::settle(int next, bool* used, Sink& sink) {
    const State state = state_;
    state_ = State::plain;
    *used = false;
    switch (state) {
    case State::plain:
        return true;
    case State::ampersand:
        return sink.put('&');
    case State::hash:
        return sink.put("&#", 2);
    case State::hex_mark:
        return sink.put("&#", 2) && sink.put(held_[0]);
    case State::decimal:
    case State::hex:
        *used = next == ';';
        return sink.put_code_point(number_, !xml_);
    case State::named:
        return settle_named(next, used, sink);
    }
    return true;
}

// One of XML's five predefined names with its ';', or the reference as written.
bool CharRefDecoder::settle_xml_named(int next, bool* used, Sink& sink) {
    static const char* const kPredefined[][2] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"apos", "'"}, {"quot", "\""}};
    const auto length = static_cast<std::size_t>(held_length_);
    for (const auto& entity : kPredefined) {
        if (next == ';' && std::strlen(entity[0]) == length && std::memcmp(held_, entity[0], length) == 0) {
            *used = true;
            return sink.put(entity[1][0]);
        }
    }
    return sink.put('&') && sink.put(held_, length);
}

// The longest name of the table that the held letters and digits (and `next`, when it is
// the ';') begin with; in an attribute value, an old name without its ';' stays as written
// when '=' or a letter or digit follows it, as in a URL's "?a=1&not=2".
bool CharRefDecoder::settle_named(int next, bool* used, Sink& sink) {
    const char* name = reinterpret_cast<const char*>(held_);
    const std::size_t length = static_cast<std::size_t>(held_length_);
    const char* utf8 = nullptr;
    if (xml_) return settle_xml_named(next, used, sink);
    if (next == ';' && length < char_ref_held_most) {
        char with_semicolon[char_ref_held_most + 1];
        std::memcpy(with_semicolon, name, length);
        with_semicolon[length] = ';';
        const int count = char_ref_lookup(with_semicolon, length + 1, &utf8);
        if (count > 0) {
            *used = true;
            return sink.put(utf8, static_cast<std::size_t>(count));
        }
    }
    for (std::size_t prefix = length < kLegacyNameMost ? length : kLegacyNameMost; prefix > 0; --prefix) {
        const int count = char_ref_lookup(name, prefix, &utf8);
        if (count == 0) continue;
        const int after = prefix < length ? held_[prefix] : next;
        if (!in_text_ && (after == '=' || (after >= 0 && is_alnum(static_cast<unsigned char>(after))))) break;
        return sink.put(utf8, static_cast<std::size_t>(count)) &&
               sink.put(held_ + prefix, length - prefix);
    }
    return sink.put('&') && sink.put(held_, length);
}
