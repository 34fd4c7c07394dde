// SPDX-License-Identifier: MIT
#include "attrs/attrs_pipeline.h"

#include <cstring>

#include "tokenizer/tag_attributes.h"

#if QUARVEL_ATTRS_THREAD
#include <new>
#include <thread>
#include <vector>

#include "api/lexer_handle.h"
#include "listing/chunk_ring.h"
#include "listing/quiet_thread.h"
#endif

namespace {

// What a piece's bytes follow in its chunk: then its record's attributes, then its bytes.
struct PieceHead {
    std::int64_t line;
    std::uint16_t length;
    std::uint8_t flags;
    std::uint8_t attributes;
    std::uint16_t element_end;
};
static_assert(QUARVEL_TOKEN_MAX <= UINT16_MAX && TagAttributes::most <= UINT8_MAX, "a piece's fields fit");

}  // namespace

quarvel_attribute CopiedPiece::attribute(int i) const {
    TagAttribute a;
    std::memcpy(&a, recorded + i * sizeof a, sizeof a);
    return quarvel_attribute{bytes + a.name,
                             static_cast<std::size_t>(a.name_end - a.name),
                             a.has_value ? bytes + a.value : nullptr,
                             static_cast<std::size_t>(a.value_end - a.value),
                             a.quote,
                             0};
}

#if !QUARVEL_ATTRS_THREAD

bool list_beside(quarvel_lexer*, bool, PieceTaker&, int*) { return false; }

#else

namespace {

constexpr std::size_t piece_most = sizeof(PieceHead) + TagAttributes::most * sizeof(TagAttribute) + QUARVEL_TOKEN_MAX;
static_assert(piece_most <= ChunkFiller::place_room, "a piece is gathered whole");

// Copies a piece (with the attributes the lexer found for it, when `tag` is not null: a tag
// of none is never copied, so a count of 0 says none were found) into the chunk.
void put_piece(ChunkFiller& out, const quarvel_span& span, const TagAttributes* tag) {
    const int count = tag != nullptr ? tag->count : 0;
    const PieceHead head{span.line, static_cast<std::uint16_t>(span.length), static_cast<std::uint8_t>(span.flags),
                         static_cast<std::uint8_t>(count),
                         static_cast<std::uint16_t>(tag != nullptr ? tag->element_end : 0)};
    const std::size_t recorded = static_cast<std::size_t>(count) * sizeof(TagAttribute);
    unsigned char* at = out.place();
    std::memcpy(at, &head, sizeof head);
    if (recorded > 0) std::memcpy(at + sizeof head, tag->at, recorded);
    std::memcpy(at + sizeof head + recorded, span.bytes, span.length);
    out.put_done(sizeof head + recorded + span.length);
}

// Reads the piece at `at` into *piece; returns where the next one begins.
const unsigned char* get_piece(const unsigned char* at, CopiedPiece* piece) {
    PieceHead head;
    std::memcpy(&head, at, sizeof head);
    const int count = head.attributes;
    piece->recorded = at + sizeof head;
    const std::size_t recorded = static_cast<std::size_t>(count) * sizeof(TagAttribute);
    piece->bytes = reinterpret_cast<const char*>(at + sizeof head + recorded);
    piece->length = head.length;
    piece->flags = head.flags;
    piece->line = head.line;
    piece->attributes = count > 0 ? count : -1;
    piece->element_end = head.element_end;
    return at + sizeof head + recorded + head.length;
}

// Measured on the HTML corpus as for the text thread: four chunks of 128 KB.
using Ring = ChunkRing<std::size_t{1} << 17, 4>;

class ListingThread {
public:
    explicit ListingThread(PieceTaker& taker) : taker_(taker) {}

    bool start() {
        return ring_.allocate() && start_quiet_thread(thread_, [this] { run(); });
    }

    // The lexer's side; what list_beside's *status gets.
    int read(quarvel_lexer* lexer, bool markup_rules) {
        std::vector<quarvel_span> spans(256);
        int at = 0;
        Ring::Chunk* chunk = ring_.free_chunk(at);
        ChunkFiller& out = filler_;
        out.begin(chunk->bytes, sizeof chunk->bytes);
        const bool every_element = taker_.element_may_be_wanted(nullptr, 0);
        int status;
        while ((status = quarvel_next_batch_attributes(lexer, spans.data(), spans.size())) > 0) {
            for (int i = 0; i < status; ++i) {
                const quarvel_span& span = spans[i];
                if (span.kind != QUARVEL_TAG) continue;
                if (taker_.end_tags.of_end_tag(span)) continue;
                if (!out.has_room(piece_most)) {
                    ring_.hand(*chunk, out.end(), false);
                    at = Ring::after(at);
                    chunk = ring_.free_chunk(at);
                    if (chunk == nullptr) return finish(0);  // a write failed: nothing more is read
                    out.begin(chunk->bytes, sizeof chunk->bytes);
                }
                const TagAttributes* tag = markup_rules ? recorded_attributes(*lexer, span) : nullptr;
                // A whole tag of no attributes, or of an element not asked for, gives no line.
                if (tag != nullptr &&
                    (tag->count == 0 ||
                     (!every_element && !taker_.element_may_be_wanted(span.bytes + 1, tag->element_end - 1u))))
                    continue;
                put_piece(out, span, tag);
            }
        }
        ring_.hand(*chunk, out.end(), true);
        return finish(status);
    }

private:
    int finish(int status) {
        thread_.join();
        // The signal the failed write raised (held on the listing thread, which has ended),
        // where the caller's own write would have had it.
        held_signals_.raise_again();
        return status;
    }

    // The listing thread: the chunks in turn until the last, or until a write fails.
    void run() {
        for (int at = 0;; at = Ring::after(at)) {
            Ring::Chunk& chunk = ring_.filled_chunk(at);
            const unsigned char* piece_at = chunk.bytes;
            const unsigned char* const end = piece_at + chunk.used;
            CopiedPiece piece;
            while (piece_at < end && !taker_.failed()) {
                piece_at = get_piece(piece_at, &piece);
                taker_.take(piece);
            }
            const bool last = chunk.last;
            const bool refused = taker_.failed();
            ring_.hand_back(chunk, refused);
            if (last || refused) break;
        }
        if (taker_.failed()) held_signals_.note();
    }

    PieceTaker& taker_;
    Ring ring_;
    ChunkFiller filler_;  // the lexer's thread's
    std::thread thread_;
    // The listing thread's, read by the lexer's after it ended.
    HeldWriteSignals held_signals_;
};

}  // namespace

bool list_beside(quarvel_lexer* lexer, bool markup_rules, PieceTaker& taker, int* status) {
    auto* beside = new (std::nothrow) ListingThread(taker);
    if (beside == nullptr) return false;
    if (!beside->start()) {
        delete beside;
        return false;
    }
    *status = beside->read(lexer, markup_rules);
    delete beside;
    return true;
}

#endif
