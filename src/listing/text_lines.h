// SPDX-License-Identifier: MIT
// text_lines.h - the lines of a page's text as they are written: words with one separator
// between them, line breaks and blank lines asked for by the elements and merged, and the
// bytes gathered into a block that goes to the caller's write function when full. The loop
// over a text's bytes is inline: it runs for every byte of text a page has.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/simd.h"
#include "listing/text_elements.h"

// Where the text goes: the caller's function, with its context; not 0 means stop.
struct TextSink {
    int (*write)(void* context, const void* bytes, std::size_t size);
    void* context;
};

// What a byte of text is to the collapsing loop.
struct TextByteClasses {
    // The bytes of words: all but the page's whitespace (space, tab, line feed, form feed,
    // CR) and the zero byte, which the page's parser drops from its text. In `word_no_amp`
    // the '&' that may begin a reference is none either.
    bool word[256] = {};
    bool word_no_amp[256] = {};
    // The page's whitespace alone.
    bool blank[256] = {};
};
extern const TextByteClasses text_byte_classes;

class TextLines {
public:
    explicit TextLines(TextSink sink) : sink_(sink) {}

    // What the elements ask for between the words; the strongest asked since the last word
    // wins, and none is written before the first word or after the last.
    void line_break() {
        if (breaks_ < 1) breaks_ = 1;
    }
    void blank_line() { breaks_ = 2; }
    // A br: a line break, or a blank line when a line break is already asked for.
    void forced_break() { breaks_ = breaks_ == 0 ? 1 : 2; }
    void tab() { separator_ = '\t'; }
    // A lone blank of collapsing text (the line feed between two tags, most often).
    void blank() {
        if (separator_ == 0) separator_ = ' ';
    }

    // Text whose whitespace collapses: a run of blanks is one separator between words.
    void collapsed(const unsigned char* bytes, std::size_t n) { collapse<false>(bytes, n); }
    // The same up to the first '&'; returns how many bytes it took (n when there is none).
    std::size_t collapsed_to_reference(const unsigned char* bytes, std::size_t n) {
        return collapse<true>(bytes, n);
    }
    // Text written as it stands, whitespace and line feeds included.
    void preserved(const unsigned char* bytes, std::size_t n);

    // Ends the last line with a line feed and hands over what is held. False when a write was
    // refused, then or before.
    bool finish();
    bool failed() const { return failed_; }
    // The errno the write function left when it refused bytes (the text may be made on
    // another thread than the caller's, whose errno never sees it).
    int failure_errno() const { return failure_errno_; }

private:
    static constexpr std::size_t block_bytes = 64 * 1024;

    template <bool stop_at_amp>
    std::size_t collapse(const unsigned char* bytes, std::size_t n);
    // Writes the line breaks or separator asked for before the next byte of text at `at`,
    // where there is room for two bytes; returns where the text goes on.
    unsigned char* settle_at(unsigned char* at);
    // The same where something is asked for; inline for the separator between two words of
    // a line, the most common.
    unsigned char* settle_asked_at(unsigned char* at) {
        if ((breaks_ | line_ends_) == 0) {
            *at++ = static_cast<unsigned char>(separator_);
            separator_ = 0;
            return at;
        }
        return settle_at(at);
    }
    void put(const unsigned char* bytes, std::size_t n);
    void hand_over();

    TextSink sink_;
    bool failed_ = false;
    int failure_errno_ = 0;
    bool wrote_any_ = false;
    int breaks_ = 0;      // 0, 1 a line break, 2 a blank line: asked for before the next word
    char separator_ = 0;  // 0, ' ' or '\t': between this line's last word and the next
    int line_ends_ = 1;   // line feeds at the end of what is written, up to 2 (0: the line has text)
    std::size_t used_ = 0;
    // Behind the block, room for the eight bytes stored whole at its end.
    unsigned char block_[block_bytes + 8];
};

template <bool stop_at_amp>
std::size_t TextLines::collapse(const unsigned char* bytes, std::size_t n) {
    // Each word takes its bytes and at most two more before it (the line ends asked for, or
    // a separator), and words are parted by at least one byte: n + 2 bytes always suffice.
    if (n + 2 > block_bytes - used_) {
        hand_over();
        if (n + 2 > block_bytes) {
            const std::size_t first = collapse<stop_at_amp>(bytes, n / 2);
            return first < n / 2 ? first : first + collapse<stop_at_amp>(bytes + first, n - first);
        }
    }
    const bool* word = stop_at_amp ? text_byte_classes.word_no_amp : text_byte_classes.word;
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    unsigned char* at = block_ + used_;
    std::size_t i = 0;
    while (i < n) {
#if QUARVEL_SSE2
        // Prose, sixteen bytes at a time: the words parted by single blanks up to the first
        // run of blanks are written as they stand, each blank as a space, but for a blank at
        // the end, which waits for the next word; a run of blanks first is one separator.
        // Anything else (a zero byte or control, an '&' that counts, a blank first where
        // none may be written) is left to the bytes' own loop below.
        while (n - i >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const __m128i space = _mm_set1_epi8(' ');
            __m128i up_to_blank = _mm_cmpeq_epi8(_mm_min_epu8(v, space), v);
            if (stop_at_amp) up_to_blank = _mm_or_si128(up_to_blank, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
            const __m128i blank = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')),
                             _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\f')))));
            const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(blank));
            const unsigned others = static_cast<unsigned>(_mm_movemask_epi8(up_to_blank)) & ~blanks;
            const unsigned stops = others | (blanks & (blanks >> 1));  // and each blank a blank follows
            if ((stops & 1) != 0) {
                if ((others & 1) != 0) break;
                if (separator_ == 0) separator_ = ' ';
                i += static_cast<std::size_t>(__builtin_ctz(~blanks));  // the run, up to 16
                continue;
            }
            if ((blanks & 1) != 0) {
                if ((breaks_ | separator_) != 0 || line_ends_ != 0) break;
            } else if ((breaks_ | separator_) != 0) {
                at = settle_asked_at(at);
            }
            // All sixteen are stored: those past the words are written over by what follows,
            // and lie within the room of the n + 2 bytes.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(_mm_andnot_si128(blank, v), _mm_and_si128(blank, space)));
            const auto length = static_cast<unsigned>(__builtin_ctz(stops | 0x10000u));
            if (((blanks >> (length - 1)) & 1) != 0) {
                at += length - 1;
                separator_ = ' ';
            } else {
                at += length;
            }
            line_ends_ = 0;
            wrote_any_ = true;
            i += length;
        }
        if (i >= n) break;
#endif
        const unsigned char c = bytes[i];
        if (!word[c]) {
            if (stop_at_amp && c == '&') break;
            if (c != 0 && separator_ == 0) separator_ = ' ';
            // The rest of a run of blanks (an indent, most often) in a loop of its own.
            ++i;
            while (i < n && text_byte_classes.blank[bytes[i]]) {
                if (separator_ == 0) separator_ = ' ';
                ++i;
            }
            continue;
        }
        if ((breaks_ | separator_) != 0) at = settle_asked_at(at);
        // Eight bytes at a time while none of them may end the word (no byte up to the
        // blank, no '&' where it counts). The eight are stored whole: those past the word's
        // end are written over by what follows, and lie within the room of the n + 2 bytes
        // or the block's eight behind it.
        while (n - i >= 8) {
            const std::uint64_t eight = text_word_at(bytes + i);
            std::uint64_t ends = (eight - ones * 0x21) & ~eight;
            if (stop_at_amp) {
                const std::uint64_t amp = eight ^ (ones * '&');
                ends |= (amp - ones) & ~amp;
            }
            ends &= highs;
            std::memcpy(at, bytes + i, 8);
            if (ends != 0) {
                const auto taken = static_cast<std::size_t>(__builtin_ctzll(ends)) / 8;
                at += taken;
                i += taken;
                break;
            }
            at += 8;
            i += 8;
        }
        if (i < n && n - i < 8 && n >= 8) {
            // The word's last bytes the same way, from a load that ends with the text's
            // last byte; zero bytes come in past it, which end the word.
            const std::size_t rest = n - i;
            const std::uint64_t eight = text_word_at(bytes + n - 8) >> (8 * (8 - rest));
            std::uint64_t ends = (eight - ones * 0x21) & ~eight;
            if (stop_at_amp) {
                const std::uint64_t amp = eight ^ (ones * '&');
                ends |= (amp - ones) & ~amp;
            }
            ends &= highs;
            text_store_word(at, eight);
            const auto taken = static_cast<std::size_t>(__builtin_ctzll(ends)) / 8;
            at += taken;
            i += taken;
        }
        // Up to the word's end, past any control byte the eight at a time stopped at.
        while (i < n && word[bytes[i]]) *at++ = bytes[i++];
        line_ends_ = 0;
        wrote_any_ = true;
    }
    used_ = static_cast<std::size_t>(at - block_);
    return i;
}
