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

// What a piece's bytes follow in its chunk: then its record's attributes, then its bytes. The
// small fields go in one word, made in a register: stored one by one, the word's load behind
// them waited for the stores to reach the cache.
struct PieceHead {
    std::int64_t line;
    std::uint64_t fields;  // length, flags, attributes and element_end, by these shifts
    static constexpr unsigned flags_at = 16, attributes_at = 24, element_end_at = 32;

    static std::uint64_t field(std::uint64_t fields, unsigned at, std::uint64_t mask) { return fields >> at & mask; }
};
static_assert(QUARVEL_TOKEN_MAX <= UINT16_MAX && TagAttributes::most <= UINT8_MAX, "a piece's fields fit");
static_assert(sizeof(PieceHead) == 16, "a piece's head is one block");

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

// A whole tag's bytes are copied in blocks of this many, the last one reaching past the tag:
// the run hands out no token that ends closer than 64 bytes to the end of the readable bytes.
constexpr std::size_t copy_block = 32;
constexpr std::size_t piece_most =
    sizeof(PieceHead) + TagAttributes::most * sizeof(TagAttribute) + QUARVEL_TOKEN_MAX + copy_block;
static_assert(piece_most <= ChunkFiller::place_room, "a piece is gathered whole");
static_assert(sizeof(TagAttributes::at) % copy_block == 0, "a tag's records are copied in whole blocks");

// Copies `n` bytes from `from` in whole blocks, which may be read and written up to a block past n.
inline void copy_in_blocks(unsigned char* to, const char* from, std::size_t n) {
    for (std::size_t i = 0; i < n; i += copy_block) std::memcpy(to + i, from + i, copy_block);
}

// Copies a piece into the chunk, with the attributes the lexer found for it when `tag` is not
// null: a tag of none is never copied, so a count of 0 says none were found.
inline void put_piece(ChunkFiller& out, const quarvel_span& span, const TagAttributes* tag) {
    unsigned char* at = out.place();
    std::uint64_t fields = span.length | std::uint64_t{span.flags & 0xffu} << PieceHead::flags_at;
    std::size_t recorded = 0;
    if (tag != nullptr) {
        fields |= std::uint64_t{tag->element_end} << PieceHead::element_end_at |
                  static_cast<std::uint64_t>(tag->count) << PieceHead::attributes_at;
        recorded = static_cast<std::size_t>(tag->count) * sizeof(TagAttribute);
        // In blocks too, not by a call of memcpy: those past the last record lie in the
        // record's room for attributes, and the tag's bytes are copied over them.
        copy_in_blocks(at + sizeof(PieceHead), reinterpret_cast<const char*>(tag->at), recorded);
        // A recorded tag came from a run: its bytes lie in the lexer's bytes at hand.
        copy_in_blocks(at + sizeof(PieceHead) + recorded, span.bytes, span.length);
    } else {
        std::memcpy(at + sizeof(PieceHead), span.bytes, span.length);
    }
    const PieceHead head{span.line, fields};
    std::memcpy(at, &head, sizeof head);
    out.put_done(sizeof head + recorded + span.length);
}

// Reads the piece at `at` into *piece; returns where the next one begins.
const unsigned char* get_piece(const unsigned char* at, CopiedPiece* piece) {
    PieceHead head;
    std::memcpy(&head, at, sizeof head);
    const int count = static_cast<int>(PieceHead::field(head.fields, PieceHead::attributes_at, 0xff));
    const std::size_t recorded = static_cast<std::size_t>(count) * sizeof(TagAttribute);
    piece->recorded = at + sizeof head;
    const std::size_t length = PieceHead::field(head.fields, 0, 0xffff);
    piece->bytes = reinterpret_cast<const char*>(at + sizeof head + recorded);
    piece->length = length;
    piece->flags = static_cast<unsigned>(PieceHead::field(head.fields, PieceHead::flags_at, 0xff));
    piece->line = head.line;
    piece->attributes = count > 0 ? count : -1;
    piece->element_end = PieceHead::field(head.fields, PieceHead::element_end_at, 0xffff);
    return at + sizeof head + recorded + length;
}

// Measured on the HTML corpus as for the text thread: four chunks of 128 KB. The listing
// thread lists a chunk in a third of the time the lexer's takes to fill it: woken once three
// are filled, it waits a third as often (measured: 2% faster than at two, 8% than at one), and
// the lexer's thread still has the fourth to fill meanwhile.
using Ring = ChunkRing<std::size_t{1} << 17, 4>;
constexpr int wake_on_chunks = 3;

class ListingThread {
public:
    explicit ListingThread(PieceTaker& taker) : taker_(taker) {}

    bool start() {
        return ring_.allocate() && start_quiet_thread(thread_, [this] { run(); });
    }

    // The lexer's side; what list_beside's *status gets. A function of its own, with the
    // filler a local that no other code reaches: written into main, whose frame is large, the
    // loop kept its values on the stack and read the filler's fields back behind every piece.
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    int read(quarvel_lexer* lexer, bool markup_rules) {
        std::vector<quarvel_span> spans(256);
        int at = 0;
        Ring::Chunk* chunk = ring_.free_chunk(at);
        ChunkFiller out;
        out.begin(chunk->bytes, sizeof chunk->bytes);
        const bool every_element = taker_.element_may_be_wanted(nullptr, 0);
        // The end tags' state in a register, not behind the taker, whose calls may change it.
        EndTagPieces end_tags = taker_.end_tags;
        int status;
        while ((status = quarvel_next_batch_attributes(lexer, spans.data(), spans.size())) > 0) {
            // The batch's records, in the order of their tags: each tag of the batch is looked
            // for once, in turn, so the next record is the only one it can have.
            const TagAttributes* record = lexer->records.get();
            const TagAttributes* const records_end = markup_rules ? record + lexer->records_used : record;
            const quarvel_span* const batch_end = spans.data() + status;
            for (const quarvel_span* span = spans.data(); span != batch_end; ++span) {
                if (span->kind != QUARVEL_TAG) continue;
                const TagAttributes* tag = nullptr;
                if (record != records_end && record->offset == span->offset) {
                    // A recorded tag is a whole start tag: its bytes need not be read to say so.
                    tag = record++;
                    end_tags.passed_start_tag();
                    // One of no attributes, or of an element not asked for, gives no line.
                    if (tag->count == 0 ||
                        (!every_element && !taker_.element_may_be_wanted(span->bytes + 1, tag->element_end - 1u)))
                        continue;
                } else if (end_tags.of_end_tag(*span)) {
                    continue;
                }
                if (!out.has_room(piece_most)) {
                    ring_.hand(*chunk, out.end(), false);
                    at = Ring::after(at);
                    chunk = ring_.free_chunk(at);
                    if (chunk == nullptr) return finish(0);  // a write failed: nothing more is read
                    out.begin(chunk->bytes, sizeof chunk->bytes);
                }
                put_piece(out, *span, tag);
            }
        }
        taker_.end_tags = end_tags;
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
            Ring::Chunk& chunk = ring_.filled_chunk(at, wake_on_chunks);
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
