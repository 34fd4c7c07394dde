#include "listing/bulk_listing.h"

#include <cstdint>
#include <cstring>

#include "tokenizer/byte_class.h"
#include "tokenizer/simple_token.h"
#include "tokenizer/stop_masks.h"

namespace {

constexpr std::size_t batch_blocks = 16;  // at most 1 KB of input classified per call

// The stop masks of the input's bytes, block by block, a batch of blocks classified at a time.
class BlockMasks {
public:
    BlockMasks(const unsigned char* data, std::size_t readable)
        : data_(data), readable_(readable), function_(stop_mask_function()) {}

    // The masks of the 64-byte block at `base` (a multiple of 64), or false when that block
    // may not be read whole.
    bool at(std::size_t base, StopMasks& masks) {
        if (base - first_ >= 64 * count_) {
            if (base + 64 > readable_) return false;
            // A run that ends soon (a rule acts on the next token) classifies little; a long
            // one classifies more at a time.
            count_ = (readable_ - base) / 64;
            if (count_ > batch_) count_ = batch_;
            if (batch_ < batch_blocks) batch_ *= 2;
            function_(data_ + base, count_, masks_);
            first_ = base;
        }
        masks = masks_[(base - first_) / 64];
        return true;
    }

private:
    const unsigned char* data_;
    std::size_t readable_;
    StopMaskFunction function_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::size_t batch_ = 1;
    StopMasks masks_[batch_blocks];
};

}  // namespace

bool bulk_listing_ready(Lexer& lexer, const ListingOptions& options) {
    return !lexer.token.truncated && options.debug_level == 0 && (lexer.debug_level & lexer_token_trace) == 0 &&
           xml_file_give_back(&lexer.source);
}

SimpleRecords::SimpleRecords(const ListingOptions& options)
    : frames{record_frame(options.verbose != 0, TokenKind{1, 0, 0, 0}, false),
             record_frame(options.verbose != 0, TokenKind{0, 0, 0, 0}, false),
             record_frame(options.verbose != 0, TokenKind{0, 0, 0, 0}, true)},
      numbered(options.number_lines != 0), verbose_layout(options.verbose != 0) {}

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
    RecordFrame frames[3];
    std::memcpy(frames, layout.frames, sizeof frames);
    LineDigits line = layout.line;
    if (numbered && layout.line_of_digits != tok.next_line) line.set(tok.next_line);
    std::size_t pos = input.next;
    int in_tag = tok.in_tag;
    // Kept here, not in the lexer, while the records are written: a store through a char
    // pointer may change anything, so the compiler would write and read it back each time.
    std::int64_t next_line = tok.next_line;
    long records = 0;
    SimpleEnd last = SimpleEnd::not_simple;
    // Each record needs at most the token, its line number and its layout's frame.
    const std::size_t record_most = static_cast<std::size_t>(plain_most) + 2 + 24 + 16 + 32;
    char* at = sink.reserve(OutputSink::record_room);
    char* const last_start = at + sink.room() - record_most;  // the last place a record may start
    // A token is taken here only when 32 bytes behind its stop byte may be read, so that it is
    // copied in whole blocks; the last bytes of a memory source go to the reader.
    const std::size_t stop_end = input.readable - 32 < end ? input.readable - 32 : end;
    // The masks of the block at `base`, without the bits of the bytes before `pos`.
    std::size_t base = pos & ~std::size_t{63};
    StopMasks masks{0, 0};
    if (pos < end && blocks.at(base, masks)) {
        const std::uint64_t keep = ~std::uint64_t{0} << (pos - base);
        masks.text &= keep;
        masks.tag &= keep;
    } else {
        pos = end;  // not even one block may be read: the reader takes it all
    }
    while (pos < end && at <= last_start) {
        std::uint64_t mask = in_tag ? masks.tag : masks.text;
        while (mask == 0 && base + 64 - pos <= static_cast<std::size_t>(plain_most)) {
            base += 64;
            if (!blocks.at(base, masks)) break;
            mask = in_tag ? masks.tag : masks.text;
        }
        if (mask == 0) break;  // too long, or no more blocks to read
        const std::size_t stop = base + static_cast<std::size_t>(__builtin_ctzll(mask));
        if (stop >= stop_end) break;
        const std::size_t body = stop - pos;
        if (body > static_cast<std::size_t>(plain_most)) break;
        const SimpleEnd how = simple_token_end(in_tag != 0, data + pos, static_cast<std::int64_t>(body), data[stop]);
        if (how == SimpleEnd::not_simple) break;
        if (how == SimpleEnd::empty_text) {
            in_tag = 1;
            continue;
        }
        const bool is_tag = how == SimpleEnd::tag_closed;
        const bool ends_in_lf = how == SimpleEnd::text_line_end;
        const RecordFrame& frame = frames[is_tag ? 0 : ends_in_lf ? 2 : 1];
        if (numbered) at = write_line_digits(at, line, verbose_layout);
        std::memcpy(at, frame.head, sizeof frame.head);
        at += frame.head_length;
        const std::size_t shown = body + (is_tag ? 1 : 0);  // a text's line feed is not shown
        copy_blocks(at, data + pos, static_cast<int>(shown));
        at += shown;
        std::memcpy(at, frame.tail, sizeof frame.tail);
        at += frame.tail_length;
        ++records;
        last = how;
        if (ends_in_lf) {
            ++next_line;
            if (numbered) line.increment();
        }
        pos = is_tag || ends_in_lf ? stop + 1 : stop;
        // A text ends before a '<', and a tag right before another tag leaves no text between
        // them: either way a tag comes next.
        in_tag = (how == SimpleEnd::text_before_tag) | ((pos < end) & (data[pos] == '<'));
        // The bits of the bytes taken are cleared; past the block, its masks are used up.
        const std::size_t into = pos - base;
        const std::uint64_t keep = into >= 64 ? 0 : ~std::uint64_t{0} << into;
        masks.text &= keep;
        masks.tag &= keep;
    }
    sink.commit(at);
    tok.next_line = next_line;
    layout.line = line;
    layout.line_of_digits = tok.next_line;
    input.next = pos;
    tok.in_tag = in_tag;
    if (last != SimpleEnd::not_simple) {
        // The state the reader leaves behind its last token.
        tok.line = tok.next_line - (last == SimpleEnd::text_line_end ? 1 : 0);
        tok.is_tag = last == SimpleEnd::tag_closed;
        tok.in_comment = tok.truncated = tok.continued = tok.at_eof = 0;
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
