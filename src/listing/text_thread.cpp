// SPDX-License-Identifier: MIT
#include "listing/text_thread.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#if QUARVEL_TEXT_THREAD
#include <new>
#include <thread>

#include "listing/chunk_ring.h"
#include "listing/quiet_thread.h"
#endif

namespace {

// Takes every token of a batch straight into the text.
struct TextTaker {
    static constexpr bool wants_positions = false;
    PageText& text;
    bool has_room() const { return true; }
    void take(const TokenSpan& token) { text.take(token); }
    void take_buffered(const TokenSpan& token) { text.take(token); }
};

// The input bytes the lexer has taken so far, from its origin on (a memory source has them
// all at hand from the start).
std::uint64_t bytes_taken(const Lexer& lexer) { return lexer.source.input.base + lexer.source.input.next; }

// Makes the text on this thread until the input ends or a write is refused (false), or until
// the lexer has taken `most` more bytes (true; the batch at hand is taken whole).
bool text_alone(Lexer& lexer, TokenBuffers& buffers, PageText& text, std::uint64_t most) {
    const std::uint64_t start = bytes_taken(lexer);
    TextTaker taker{text};
    while (!text.failed()) {
        if (bytes_taken(lexer) - start >= most) return true;
        if (fill_token_batch(lexer, taker, buffers) == BatchEnd::end_of_input) return false;
    }
    return false;
}

#if QUARVEL_TEXT_THREAD

// A token in a chunk: these bytes, then its own.
struct ChunkedToken {
    std::uint16_t length;
    std::uint8_t kind;
    std::uint8_t flags;
};
static_assert(token_buffer_bytes <= UINT16_MAX, "a token's length fits its chunk's field");

// Measured on the HTML corpus, four chunks of 64 KB to 512 KB run alike; with 64 KB a page
// just long enough for the thread pays the least for its first touch of them. Four let
// either thread get ahead by a few while the other has a slow stretch (a long script, a
// page of text).
// (The fuzzers' build makes them small, so that small pages fill several.)
#ifndef QUARVEL_TEXT_CHUNK_BYTES
#define QUARVEL_TEXT_CHUNK_BYTES (1 << 16)
#endif
constexpr std::size_t chunk_bytes = QUARVEL_TEXT_CHUNK_BYTES;
using Ring = ChunkRing<chunk_bytes, 4>;
// While this much is left, the chunk takes any token: the longest the lexer cuts, and its
// fields.
constexpr std::size_t token_room = sizeof(ChunkedToken) + token_buffer_bytes;
static_assert(chunk_bytes % 64 == 0 && chunk_bytes > token_room, "a chunk is whole lines, and holds any token");

// Copies each token of a batch into the chunk being filled (through a ChunkFiller: the text
// thread reads the chunk on another core).
class ChunkTaker {
public:
    static constexpr bool wants_positions = false;

    explicit ChunkTaker(const ByteInput& input) : input_(input) {}

    void begin(Ring::Chunk& chunk) { out_.begin(chunk.bytes, chunk_bytes); }
    bool has_room() const { return out_.has_room(token_room); }
    // A token of a run, in the bytes at hand, which may be read as far as the input says.
    void take(const TokenSpan& token) { gather(token, input_.data + input_.readable); }
    // A token in the batch's token buffers, which may be read to their end.
    void take_buffered(const TokenSpan& token) { gather(token, nullptr); }
    // Puts the rest of what was gathered into the chunk, and returns the bytes it holds now.
    std::size_t end() { return out_.end(); }

private:
    // Most tokens are short: copied as this many bytes, in two moves, not by a call.
    static constexpr std::size_t short_bytes = 32;
    static_assert(ChunkFiller::place_room >= token_room + short_bytes, "a copy stays within the gather room");
    static_assert(sizeof(TokenBuffers::bytes) >= TokenBuffers::count * token_buffer_bytes + short_bytes,
                  "a short copy stays within the token buffers");

    // Gathers the token: its fields, then its bytes, read as far as `readable_end` (null: the
    // token buffers, whose room behind the last takes any short copy).
    void gather(const TokenSpan& token, const unsigned char* readable_end) {
        const ChunkedToken fields{static_cast<std::uint16_t>(token.length), static_cast<std::uint8_t>(token.kind),
                                  static_cast<std::uint8_t>(token.flags)};
        unsigned char* at = out_.place();
        std::memcpy(at, &fields, sizeof fields);
        const auto* bytes = reinterpret_cast<const unsigned char*>(token.bytes);
        if (token.length <= short_bytes &&
            (readable_end == nullptr || static_cast<std::size_t>(readable_end - bytes) >= short_bytes)) {
            std::memcpy(at + sizeof fields, bytes, short_bytes);
        } else {
            std::memcpy(at + sizeof fields, bytes, token.length);
        }
        out_.put_done(sizeof fields + token.length);
    }

    const ByteInput& input_;
    ChunkFiller out_;
};

// The chunks, the text thread, and what the two threads share.
class TextThread {
public:
    TextThread(PageText& text, const ByteInput& input) : text_(text), taker_(input) {}

    // A text thread for `text` with its chunks, or null when either cannot be had.
    static TextThread* start(PageText& text, const ByteInput& input) {
        auto* beside = new (std::nothrow) TextThread(text, input);
        if (beside == nullptr) return nullptr;
        if (!beside->ring_.allocate() || !start_quiet_thread(beside->thread_, [beside] { beside->run(); })) {
            delete beside;
            return nullptr;
        }
        return beside;
    }

    // The rest of the lexer's tokens, through the chunks; then waits for the text thread to
    // finish the text. What write_page_text returns.
    bool write(Lexer& lexer, TokenBuffers& buffers) {
        ChunkTaker& taker = taker_;
        for (int at = 0;; at = Ring::after(at)) {
            Ring::Chunk* chunk = ring_.free_chunk(at);
            if (chunk == nullptr) break;  // a write was refused: the text reads no more
            taker.begin(*chunk);
            BatchEnd end;
            do {
                end = fill_token_batch(lexer, taker, buffers);
            } while (end != BatchEnd::end_of_input && taker.has_room());
            ring_.hand(*chunk, taker.end(), end == BatchEnd::end_of_input);
            if (end == BatchEnd::end_of_input) break;
        }
        // What a failed read left, kept from the waits below.
        const int read_errno = errno;
        thread_.join();
        if (written_) {
            errno = read_errno;
            return true;
        }
        // The signal the refused write raised (it was held on the text thread, which has
        // ended), where the caller's own write would have had it; then its errno.
        held_signals_.raise_again();
        errno = text_.failure_errno();
        return false;
    }

private:
    // The text thread: takes the chunks in turn until the last, or until a write is refused.
    void run() {
        for (int at = 0;; at = Ring::after(at)) {
            // The chunk is this thread's until it is handed back.
            Ring::Chunk& chunk = ring_.filled_chunk(at);
            take_tokens(chunk);
            const bool last = chunk.last;
            const bool refused = text_.failed();
            ring_.hand_back(chunk, refused);
            if (last || refused) break;
        }
        written_ = text_.finish();
        if (!written_) held_signals_.note();
    }

    void take_tokens(const Ring::Chunk& chunk) {
        const unsigned char* at = chunk.bytes;
        const unsigned char* const end = at + chunk.used;
        while (at < end) {
            ChunkedToken fields;
            std::memcpy(&fields, at, sizeof fields);
            at += sizeof fields;
            text_.take(TokenSpan{reinterpret_cast<const char*>(at), fields.length, fields.kind, fields.flags, 0, 0, 0,
                                 token_shape(fields.kind, fields.flags)});
            at += fields.length;
        }
    }

    PageText& text_;
    Ring ring_;
    ChunkTaker taker_;  // the lexer's thread's
    std::thread thread_;
    // The text thread's, read by the lexer's after it ended.
    bool written_ = false;
    HeldWriteSignals held_signals_;
};

#endif

}  // namespace

bool write_page_text(Lexer& lexer, TokenBuffers& buffers, PageText& text, const TokenSpan* pending,
                     std::size_t pending_count) {
    for (std::size_t i = 0; i < pending_count; ++i) text.take(pending[i]);
#if QUARVEL_TEXT_THREAD
    if (lexer.source.input.threads_allowed) {
        if (!text_alone(lexer, buffers, text, text_alone_bytes)) return text.finish();
        if (TextThread* beside = TextThread::start(text, lexer.source.input)) {
            const bool written = beside->write(lexer, buffers);
            delete beside;
            return written;
        }
    }
#endif
    text_alone(lexer, buffers, text, UINT64_MAX);
    return text.finish();
}
