// SPDX-License-Identifier: MIT
#include "listing/bulk_listing.h"

#include <cstdint>
#include <cstring>

#include "tokenizer/byte_class.h"
#include "tokenizer/simple_token.h"
#include "tokenizer/stop_masks.h"

namespace {

constexpr std::size_t batch_blocks = 16;
constexpr int terse_head_length = 5;  // "abcd:"
constexpr int terse_tail_length = 1;  // the line feed  // at most 1 KB of input classified per call

// The stop masks of the input's bytes, a batch of 64-byte blocks classified at a time, and
// read as the stop bits of the 64 bytes from any place on.
class BlockMasks {
public:
    BlockMasks(const unsigned char* data, std::size_t readable)
        : data_(data), readable_(readable), function_(stop_mask_function()) {}

    // Bit i of `bits` tells whether byte pos + i is a stop byte of a tag (in_tag) or of a
    // text. False when the two blocks that hold those bytes may not be read whole.
    bool window(std::size_t pos, bool in_tag, std::uint64_t& bits) {
        std::size_t block = (pos - first_) / 64;  // wraps to a huge value before first_
        if (block + 1 >= count_) {
            if (!classify_from(pos & ~std::size_t{63})) return false;
            block = (pos - first_) / 64;
        }
        const unsigned offset = static_cast<unsigned>(pos - first_) & 63;
        // Both windows are read and one is picked afterwards: the loads then need not wait
        // for the tag state, which the previous token has just worked out. Two shifts for each
        // high part, so that none is by 64.
        const std::uint64_t text = (text_[block] >> offset) | ((text_[block + 1] << 1) << (63 - offset));
        const std::uint64_t tag = (tag_[block] >> offset) | ((tag_[block + 1] << 1) << (63 - offset));
        bits = in_tag ? tag : text;
        return true;
    }

    // The first stop byte from `pos` on, of a token longer than 64 bytes, looking no
    // further than `most` bytes past `pos`; `none` if there is none there or it cannot be read.
    static constexpr std::size_t none = ~std::size_t{0};
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    std::size_t far_stop(std::size_t pos, bool in_tag, std::size_t most) {
        for (std::size_t scan = pos + 64; scan - pos <= most; scan += 64) {
            std::uint64_t bits;
            if (!window(scan, in_tag, bits)) return none;
            if (bits != 0) return scan + static_cast<std::size_t>(__builtin_ctzll(bits));
        }
        return none;
    }

private:
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    bool classify_from(std::size_t base) {
        if (base + 128 > readable_) return false;
        // A run that ends soon (a rule acts on the next token) classifies little; a long one
        // classifies more at a time.
        std::size_t count = (readable_ - base) / 64;
        if (count > batch_) count = batch_;
        if (batch_ < batch_blocks) batch_ *= 2;
        function_(data_ + base, count, text_, tag_);
        first_ = base;
        count_ = count;
        return true;
    }

    const unsigned char* data_;
    std::size_t readable_;
    StopMaskFunction function_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::size_t batch_ = 2;
    std::uint64_t text_[batch_blocks];
    std::uint64_t tag_[batch_blocks];
};

}  // namespace

bool bulk_listing_ready(Lexer& lexer, const ListingOptions& options, const SimpleRecords& records) {
    return records.usable && !lexer.token.truncated && options.debug_level == 0 && (lexer.debug_level & lexer_token_trace) == 0 &&
           xml_file_give_back(&lexer.source);
}

SimpleRecords::SimpleRecords(const ListingOptions& options)
    : frames{record_frame(options.verbose != 0, TokenKind{1, 0, 0, 0}, false),
             record_frame(options.verbose != 0, TokenKind{0, 0, 0, 0}, false),
             record_frame(options.verbose != 0, TokenKind{0, 0, 0, 0}, true),
             record_frame(options.verbose != 0, TokenKind{0, 1, 0, 0}, false)},
      numbered(options.number_lines != 0), verbose_layout(options.verbose != 0) {
    // Should the terse layout ever change shape, the bulk path stands aside.
    for (const RecordFrame& frame : frames) {
        if (!verbose_layout && (frame.head_length != terse_head_length || frame.tail_length != terse_tail_length)) {
            usable = false;
        }
    }
}

namespace {

// The run for one layout, so that the loop holds no test of the layout. Kept out of the
// token loop around it, so that its own values get the registers.
template <bool numbered, bool verbose_layout>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
long list_run(Lexer& lexer, OutputSink& sink, SimpleRecords& layout) {
    ByteInput& input = lexer.source.input;
    TokenState& tok = lexer.token;
    const unsigned char* const data = input.data;
    const std::size_t end = input.end;
    const int plain_most = lexer.marks.capacity == listing_token_capacity ? lexer.marks.plain_most
                                                                           : (2 * listing_token_capacity) / 3 + 1;
    BlockMasks blocks(data, input.readable);
    // Copies of their own: no store through a char pointer can change them, so they need
    // not be read again after each record.
    RecordFrame frames[4];
    std::memcpy(frames, layout.frames, sizeof frames);
    LineDigits line = layout.line;
    if (numbered && layout.line_of_digits != tok.next_line) line.set(tok.next_line);
    std::size_t pos = input.next;
    int in_tag = tok.in_tag;
    // Kept here, not in the lexer, while the records are written: a store through a char
    // pointer may change anything, so the compiler would write and read it back each time.
    std::int64_t next_line = tok.next_line;
    const std::int64_t base = static_cast<std::int64_t>(input.base);
    std::int64_t line_start = tok.line_start;
    std::size_t last_token_at = pos;
    std::int64_t last_line_start = line_start;
    long records = 0;
    SimpleEnd last = SimpleEnd::not_simple;
    // Each record needs at most the token, its line number, its layout's frame and the
    // slack of a copy in whole blocks.
    const std::size_t record_most = static_cast<std::size_t>(plain_most) + 2 + 24 + 16 + 64;
    char* at = sink.reserve(OutputSink::record_room);
    char* const last_start = at + sink.room() - record_most;  // the last place a record may start
    // A token is taken here only when 64 bytes behind its stop byte may be read, so that it is
    // copied in whole blocks; the last bytes of a memory source go to the reader.
    const std::size_t stop_end = input.readable >= end + 64 ? end : input.readable > 64 ? input.readable - 64 : 0;
    while (pos < end && at <= last_start) {
        std::uint64_t bits;
        if (!blocks.window(pos, in_tag != 0, bits)) break;
        const std::size_t stop = bits != 0 ? pos + static_cast<std::size_t>(__builtin_ctzll(bits))
                                           : blocks.far_stop(pos, in_tag != 0, static_cast<std::size_t>(plain_most));
        if (stop >= stop_end) break;  // also when there is none
        const std::size_t body = stop - pos;
        if (body > static_cast<std::size_t>(plain_most)) break;
        const SimpleEnd how = simple_token_end(in_tag != 0, data + pos, static_cast<std::int64_t>(body), data[stop]);
        if (how == SimpleEnd::not_simple) break;
        if (how == SimpleEnd::empty_text) {
            in_tag = 1;
            continue;
        }
        const bool is_tag = how == SimpleEnd::tag_closed;
        const bool is_comment = how == SimpleEnd::comment_closed;
        const bool ends_in_lf = how == SimpleEnd::text_line_end;
        const RecordFrame& frame = frames[is_tag ? 0 : is_comment ? 3 : ends_in_lf ? 2 : 1];
        if (numbered) at = write_line_digits(at, line, verbose_layout);
        // A terse frame is always the five-character prefix and a line feed (record_writer.h):
        // with its lengths known here, the record's end is known without reading them.
        std::memcpy(at, frame.head, sizeof frame.head);
        at += verbose_layout ? frame.head_length : terse_head_length;
        const std::size_t shown = body + ((is_tag | is_comment) ? 1 : 0);  // a text's line feed is not shown
        copy_four_blocks(at, data + pos, static_cast<int>(shown));
        at += shown;
        std::memcpy(at, frame.tail, sizeof frame.tail);
        at += verbose_layout ? frame.tail_length : terse_tail_length;
        ++records;
        last = how;
        last_token_at = pos;
        last_line_start = line_start;
        if (ends_in_lf) line_start = base + static_cast<std::int64_t>(stop) + 1;
        next_line += ends_in_lf;
        if (numbered && ends_in_lf) line.increment();
        pos = stop + (is_tag | is_comment | ends_in_lf);
        // A text ends before a '<', and a tag right before another tag leaves no text between
        // them: either way a tag comes next.
        in_tag = (how == SimpleEnd::text_before_tag) | ((pos < end) & (data[pos] == '<'));
    }
    sink.commit(at);
    tok.next_line = next_line;
    layout.line = line;
    layout.line_of_digits = tok.next_line;
    input.next = pos;
    xml_file_follow_input(&lexer.source);
    tok.line_start = line_start;
    tok.in_tag = in_tag;
    if (last != SimpleEnd::not_simple) {
        // The state the reader leaves behind its last token.
        tok.line = tok.next_line - (last == SimpleEnd::text_line_end ? 1 : 0);
        tok.offset = base + static_cast<std::int64_t>(last_token_at);
        tok.column = tok.offset - last_line_start + 1;
        tok.is_tag = last == SimpleEnd::tag_closed;
        tok.in_comment = last == SimpleEnd::comment_closed;
        tok.truncated = tok.continued = tok.at_eof = 0;
        tok.plain_token = 1;
    }
    return records;
}

}  // namespace

long list_simple_run(Lexer& lexer, OutputSink& sink, SimpleRecords& layout) {
    if (layout.numbered) {
        return layout.verbose_layout ? list_run<true, true>(lexer, sink, layout)
                                     : list_run<true, false>(lexer, sink, layout);
    }
    return layout.verbose_layout ? list_run<false, true>(lexer, sink, layout)
                                 : list_run<false, false>(lexer, sink, layout);
}
