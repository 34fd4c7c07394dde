// SPDX-License-Identifier: MIT
#include "attrs/field_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "common/simd.h"

namespace {

// What a byte that needs an escape is written as after its '\' (0: it needs none).
constexpr char escape_of(unsigned char c) {
    return c == '\\' ? '\\' : c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : c == 0 ? '0' : 0;
}

struct EscapeTable {
    char after_backslash[256] = {};
    constexpr EscapeTable() {
        for (int c = 0; c < 256; ++c) after_backslash[c] = escape_of(static_cast<unsigned char>(c));
    }
};
constexpr EscapeTable escapes;

// Whether no byte of w may need an escape: none below 14 (the zero byte, tab, LF and CR, with
// the rare control bytes that turn out to need none) and no '\'. Whole words of names and
// values hold neither, so most are copied as they are.
template <typename Word>
constexpr bool clean(Word w) {
    constexpr Word ones = static_cast<Word>(~Word{0} / 255);
    constexpr Word highs = static_cast<Word>(ones * 0x80);
    const Word low = static_cast<Word>((w - ones * 14) & ~w & highs);
    const Word x = static_cast<Word>(w ^ (ones * '\\'));
    const Word backslash = static_cast<Word>((x - ones) & ~x & highs);
    return (low | backslash) == 0;
}

#if QUARVEL_SSE2
// The same for 16 bytes at once, a bit for each that may need an escape.
unsigned escape_bits(__m128i block) {
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(13)), block);
    const __m128i backslash = _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, backslash)));
}
bool clean(__m128i block) { return escape_bits(block) == 0; }
#endif

template <typename Block>
Block load(const char* bytes) {
    Block block;
    std::memcpy(&block, bytes, sizeof block);
    return block;
}

template <typename Block>
char* store(char* out, Block block) {
    std::memcpy(out, &block, sizeof block);
    return out + sizeof block;
}

// A byte at a time, for the blocks that hold a byte to escape and for the shortest fields.
char* put_escaped_bytes(char* out, const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const char escape = escapes.after_backslash[static_cast<unsigned char>(bytes[i])];
        if (escape == 0) {
            *out++ = bytes[i];
        } else {
            *out++ = '\\';
            *out++ = escape;
        }
    }
    return out;
}

// Whether neither of two words may need an escape.
#if QUARVEL_SSE2
// Side by side in one register, tested at once.
bool both_clean(std::uint64_t first, std::uint64_t last) {
    return clean(_mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first)));
}
bool both_clean(std::uint32_t first, std::uint32_t last) {
    const __m128i pair = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(first)),
                                            _mm_cvtsi32_si128(static_cast<int>(last)));
    return (escape_bits(pair) & 0xff) == 0;  // the pair's 8 bytes: the zeros above are no field's
}
#else
template <typename Word>
bool both_clean(Word first, Word last) {
    return clean(first) && clean(last);
}
#endif

// A field of one Block's size up to twice it: its first and its last Block, which overlap.
template <typename Block>
char* put_two_halves(char* out, const char* bytes, std::size_t n) {
    const auto first = load<Block>(bytes);
    const auto last = load<Block>(bytes + n - sizeof(Block));
    if (!both_clean(first, last)) return put_escaped_bytes(out, bytes, n);
    store(out, first);
    store(out + n - sizeof(Block), last);
    return out + n;
}

// A field of one Block's size or more, a Block at a time.
template <typename Block>
char* put_in_blocks(char* out, const char* bytes, std::size_t n) {
    std::size_t i = 0;
    for (; n - i >= sizeof(Block); i += sizeof(Block)) {
        const auto block = load<Block>(bytes + i);
        out = clean(block) ? store(out, block) : put_escaped_bytes(out, bytes + i, sizeof(Block));
    }
    if (i == n) return out;
    // The rest in the field's last Block. When that holds nothing to escape, its bytes already
    // written were copied as they are and end at `out`: the Block goes over them.
    const auto last = load<Block>(bytes + n - sizeof(Block));
    if (!clean(last)) return put_escaped_bytes(out, bytes + i, n - i);
    store(out - (i - (n - sizeof(Block))), last);
    return out + (n - i);
}

}  // namespace

char* put_escaped(char* out, const char* bytes, std::size_t n) {
    if (n < 4) return put_escaped_bytes(out, bytes, n);
    if (n < 8) return put_two_halves<std::uint32_t>(out, bytes, n);
#if QUARVEL_SSE2
    if (n < 16) return put_two_halves<std::uint64_t>(out, bytes, n);
    return put_in_blocks<__m128i>(out, bytes, n);
#else
    return put_in_blocks<std::uint64_t>(out, bytes, n);
#endif
}

FieldWriter::FieldWriter() : sink_(stdout, true) { take_room(0); }

void FieldWriter::take_room(std::size_t n) {
    at_ = sink_.reserve(n);
    end_ = at_ + sink_.room();
}

void FieldWriter::make_room(std::size_t n) {
    sink_.commit(at_);
    take_room(n);
}

void FieldWriter::raw_in_pieces(const char* bytes, std::size_t n) {
    while (n > 0) {
        if (room() == 0) make_room(std::min(n, OutputSink::record_room));
        const std::size_t take = std::min(room(), n);
        std::memcpy(at_, bytes, take);
        at_ += take;
        bytes += take;
        n -= take;
    }
}

void FieldWriter::field_in_pieces(const char* bytes, std::size_t n) {
    while (n > 0) {
        const std::size_t take = std::min(n, field_most_inline);
        if (2 * take > room()) make_room(2 * take);
        at_ = put_escaped(at_, bytes, take);
        bytes += take;
        n -= take;
    }
}

void FieldWriter::line_in_pieces(const char* prefix, std::size_t prefix_size, const char* name,
                                 std::size_t name_length, const char* value, std::size_t value_length) {
    raw(prefix, prefix_size);
    field(name, name_length);
    if (value != nullptr) {
        raw('\t');
        field(value, value_length);
    }
    raw('\n');
}

bool FieldWriter::flush() {
    sink_.commit(at_);
    sink_.flush();
    take_room(0);  // the block starts over
    if (!failed_ && sink_.failed()) {
        failed_ = true;
        error_ = sink_.failure_errno();
    }
    if (!failed_ && std::fflush(stdout) != 0) {
        failed_ = true;
        error_ = errno;
    }
    if (failed_) {
        if (error_ == 0) error_ = EIO;
        errno = error_;
    }
    return !failed_;
}

LinePrefix::LinePrefix(const char* shown_name, std::size_t element_most) {
    const std::size_t name_length = shown_name != nullptr ? std::strlen(shown_name) : 0;
    // Every byte of the name and the element escaped, each with its tab, and the line's
    // digits with the room that their copy takes.
    const std::size_t most = 2 * name_length + 1 + sizeof digits_.digits + 1 + 2 * element_most + 1;
    text_.reset(new char[std::max(most, FieldWriter::padded_most)]());
    digits_.set(line_);
    if (shown_name != nullptr) {
        char* at = put_escaped(text_.get(), shown_name, name_length);
        *at++ = '\t';
        name_size_ = static_cast<std::size_t>(at - text_.get());
    }
    size_ = name_size_;
}

void LinePrefix::set_tag(long long line, const char* element, std::size_t length) {
    // Tags come in the order of their lines, most on the line of the one before or a few
    // lines on: the digits are counted up from there rather than made anew.
    constexpr long long most_counted = 8;
    if (line < line_ || line - line_ > most_counted) {
        digits_.set(line);
        line_ = line;
    }
    for (; line_ < line; ++line_) digits_.increment();
    char* at = write_line_digits(text_.get() + name_size_, digits_, true);
    *at++ = '\t';
    at = put_escaped(at, element, length);
    *at++ = '\t';
    size_ = static_cast<std::size_t>(at - text_.get());
}
