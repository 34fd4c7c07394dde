// SPDX-License-Identifier: MIT
#include "listing/simple_records.h"

#include <cstring>

#include "tokenizer/byte_scans.h"
#include "tokenizer/simple_run.h"
#include "tokenizer/token.h"

namespace {

constexpr int terse_head_length = 5;  // "abcd:"
constexpr int terse_tail_length = 1;  // the line feed

// The run routine's taker for one layout, so that taking a token holds no test of the layout.
template <bool numbered, bool verbose_layout>
class RecordTaker {
public:
    static constexpr bool wants_positions = false;  // records show no positions

    // `first_line`: the line the run's first token begins on.
    RecordTaker(OutputSink& sink, SimpleRecords& layout, std::size_t record_most, std::int64_t first_line)
        : layout_(layout), frames_(layout.frames) {
        if (numbered) {
            // The general reader may have taken line ends since the last run. (Set in the
            // layout's copy: handed to a call, the taker's own would have to stay in memory.)
            if (layout.line_of_digits != first_line) layout.line.set(first_line);
            line_ = layout.line;
        }
        at_ = sink.reserve(OutputSink::record_room);
        last_start_ = at_ + sink.room() - record_most;
    }

    bool has_room() const { return at_ <= last_start_; }

    void take(const TokenSpan& token) {
        // The digits are those of the line the token begins on: made at the run's start, then
        // counted on behind each line end.
        if (numbered) at_ = write_line_digits(at_, line_, verbose_layout);
        const RecordFrame& frame = frames_[token.shape];
        // A terse frame is always the five-character prefix and a line feed (record_writer.h):
        // with its lengths known here, the record's end is known without reading them.
        std::memcpy(at_, frame.head, verbose_layout ? sizeof frame.head : 16);
        at_ += verbose_layout ? frame.head_length : terse_head_length;
        // A final line feed is shown by the frame, not written.
        const std::size_t shown = token.length - ((token.shape & token_line_feed) >> 2);
        copy_four_blocks(at_, reinterpret_cast<const unsigned char*>(token.bytes), static_cast<int>(shown));
        at_ += shown;
        std::memcpy(at_, frame.tail, sizeof frame.tail);
        at_ += verbose_layout ? frame.tail_length : terse_tail_length;
        // Counted on here, a whole token before they are read again: the digits' byte stores
        // are then written through before the next record's wide load of them.
        if (numbered && (token.shape & token_line_feed) != 0) line_.increment();
    }

    char* end() const { return at_; }
    // `next_line`: the line behind the run's last token, which the digits now show.
    void keep_digits(std::int64_t next_line) {
        layout_.line = line_;
        layout_.line_of_digits = next_line;
    }

private:
    SimpleRecords& layout_;
    const RecordFrame* frames_;
    LineDigits line_{};
    char* at_;
    char* last_start_;
};

// Kept out of the token loop around it, so that its own values get the registers.
template <bool numbered, bool verbose_layout>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool write_run(Lexer& lexer, OutputSink& sink, SimpleRecords& layout) {
    // Each record needs at most the token, its line number, its frame and the slack of a
    // copy in whole blocks.
    const auto uncut_most = static_cast<std::size_t>(lexer_marks(lexer, token_buffer_bytes).uncut_most);
    RecordTaker<numbered, verbose_layout> taker(sink, layout, uncut_most + 2 + 24 + 32 + 64, lexer.token->next_line);
    const bool any = lex_simple_run(lexer, taker);
    sink.commit(taker.end());
    if (numbered) taker.keep_digits(lexer.token->next_line);
    return any;
}

}  // namespace

SimpleRecords::SimpleRecords(const ListingOptions& options)
    : numbered(options.number_lines != 0), verbose_layout(options.verbose != 0) {
    for (int kind = 0; kind < 3; ++kind) {
        for (unsigned flags = 0; flags < 8; ++flags) {
            RecordFrame& frame = frames[token_shape(kind, flags)];
            frame = record_frame(verbose_layout, kind, flags);
            // Should the terse layout ever change shape, this path stands aside.
            if (!verbose_layout && (frame.head_length != terse_head_length || frame.tail_length != terse_tail_length)) {
                usable = false;
            }
        }
    }
}

bool write_simple_records(Lexer& lexer, OutputSink& sink, SimpleRecords& layout) {
    if (!layout.usable || !simple_run_ready(lexer)) return false;
    if (layout.numbered) {
        return layout.verbose_layout ? write_run<true, true>(lexer, sink, layout)
                                     : write_run<true, false>(lexer, sink, layout);
    }
    return layout.verbose_layout ? write_run<false, true>(lexer, sink, layout)
                                 : write_run<false, false>(lexer, sink, layout);
}
