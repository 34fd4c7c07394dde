#include "listing/bulk_listing.h"

#include <cstdint>
#include <cstring>

#include "tokenizer/byte_class.h"
#include "tokenizer/simple_token.h"
#include "tokenizer/stop_masks.h"

namespace {

constexpr std::size_t batch_blocks = 16;  // 1 KB of input classified per call

// The stop masks of the input's bytes, a batch of blocks at a time.
class StopCursor {
public:
    StopCursor(const unsigned char* data, std::size_t readable)
        : data_(data), readable_(readable), function_(stop_mask_function()) {}

    // Where the first stop byte at or after `from` stands (of a tag when `in_tag`), looking no
    // further than `most` bytes past it; `none` if there is none there, or no more blocks
    // may be read.
    static constexpr std::size_t none = ~std::size_t{0};
    std::size_t next_stop(std::size_t from, bool in_tag, std::size_t most) {
        const std::size_t last = from + most;
        std::size_t at = from;
        for (;;) {
            if (at < base_ || at >= base_ + 64 * count_) {
                if (!classify_from(at)) return none;
            }
            const std::size_t b = (at - base_) / 64;
            const std::uint64_t mask = (in_tag ? masks_[b].tag : masks_[b].text) >> ((at - base_) & 63);
            if (mask != 0) {
                const std::size_t stop = at + static_cast<std::size_t>(__builtin_ctzll(mask));
                return stop <= last ? stop : none;
            }
            at = base_ + 64 * (b + 1);
            if (at > last) return none;
        }
    }

private:
    bool classify_from(std::size_t at) {
        const std::size_t start = at & ~std::size_t{63};
        if (start + 64 > readable_) return false;
        count_ = (readable_ - start) / 64;
        if (count_ > batch_blocks) count_ = batch_blocks;
        function_(data_ + start, count_, masks_);
        base_ = start;
        return true;
    }

    const unsigned char* data_;
    std::size_t readable_;
    StopMaskFunction function_;
    std::size_t base_ = 0;
    std::size_t count_ = 0;
    StopMasks masks_[batch_blocks];
};

// Copies `count` bytes; up to 31 bytes past both ends may be read and written when `roomy`.
inline void copy_token(char* to, const unsigned char* from, std::size_t count, bool roomy) {
    if (roomy) {
        copy_blocks(to, from, static_cast<int>(count));
    } else {
        std::memcpy(to, from, count);
    }
}

}  // namespace

bool bulk_listing_ready(Lexer& lexer, const ListingOptions& options) {
    return !lexer.token.truncated && options.debug_level == 0 && (lexer.debug_level & lexer_token_trace) == 0 &&
           xml_file_give_back(&lexer.source);
}

long list_simple_run(Lexer& lexer, OutputSink& sink, const ListingOptions& options, LineDigits& line) {
    ByteInput& input = lexer.source.input;
    TokenState& tok = lexer.token;
    const unsigned char* const data = input.data;
    const std::size_t end = input.end;
    const int plain_most = lexer.marks.capacity == listing_token_capacity ? lexer.marks.plain_most
                                                                           : (2 * listing_token_capacity) / 3 + 1;
    StopCursor stops(data, input.readable);
    const bool numbered = options.number_lines != 0;
    const bool verbose_layout = options.verbose != 0;
    std::size_t pos = input.next;
    int in_tag = tok.in_tag;
    long records = 0;
    SimpleEnd last = SimpleEnd::not_simple;
    // Each record needs at most the token, its line number and its layout's frame.
    const std::size_t record_most = static_cast<std::size_t>(plain_most) + 2 + 24 + 16 + 32;
    char* at = sink.reserve(OutputSink::record_room);
    char* const room_end = at + sink.room();
    while (pos < end && static_cast<std::size_t>(room_end - at) >= record_most) {
        const std::size_t stop = stops.next_stop(pos, in_tag != 0, static_cast<std::size_t>(plain_most));
        if (stop == StopCursor::none || stop >= end) break;
        const std::size_t body = stop - pos;
        const SimpleEnd how = simple_token_end(in_tag != 0, data + pos, static_cast<std::int64_t>(body), data[stop]);
        if (how == SimpleEnd::not_simple) break;
        if (how == SimpleEnd::empty_text) {
            in_tag = 1;
            continue;
        }
        // The token's bytes: a tag's '>' and a text's line feed belong to it.
        const std::size_t length = how == SimpleEnd::text_before_tag ? body : body + 1;
        const bool is_tag = how == SimpleEnd::tag_closed;
        const bool ends_in_lf = how == SimpleEnd::text_line_end;
        const bool roomy = stop + 32 <= input.readable;
        if (numbered) at = write_line_digits(at, line, verbose_layout);
        if (verbose_layout) {
            at = write_verbose_record(at, TokenKind{is_tag, 0, 0, 0}, reinterpret_cast<const char*>(data + pos),
                                      static_cast<int>(length));
        } else {
            terse_prefix_of_flags(at, is_tag, 0, 0, 0, static_cast<int>(length), ends_in_lf);
            copy_token(at + 5, data + pos, body + (is_tag ? 1 : 0), roomy);
            at += 5 + body + (is_tag ? 1 : 0);
            *at++ = '\n';
        }
        ++records;
        last = how;
        if (ends_in_lf) {
            ++tok.next_line;
            if (numbered) line.increment();
        }
        in_tag = is_tag ? 0 : how == SimpleEnd::text_before_tag ? 1 : in_tag;
        pos = is_tag || ends_in_lf ? stop + 1 : stop;
    }
    sink.commit(at);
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
