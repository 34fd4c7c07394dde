// SPDX-License-Identifier: MIT
// chunk_ring.h - a few fixed chunks handed between two threads in turn: one fills chunk 0,
// 1, 2, ... and hands each over; the other takes them in the same order, empties them and
// hands them back. Either may stop the other: the filler by marking its last chunk, the
// emptier by refusing more (a write failed). Memory stays that of the chunks, allocated once.
// For threads of the standard library, where it has them.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <cstring>

#include "common/simd.h"
#include "tokenizer/token.h"

template <std::size_t chunk_bytes, int chunk_count>
class ChunkRing {
public:
    struct Chunk {
        std::size_t used = 0;  // the bytes filled
        bool last = false;     // the filler's last chunk
        bool filled = false;   // handed over and not yet handed back
        alignas(64) unsigned char bytes[chunk_bytes];
    };

    ChunkRing() = default;
    ChunkRing(const ChunkRing&) = delete;
    ChunkRing& operator=(const ChunkRing&) = delete;
    ~ChunkRing() { delete[] chunks_; }

    // False when the chunks cannot be had.
    bool allocate() {
        chunks_ = new (std::nothrow) Chunk[chunk_count];
        return chunks_ != nullptr;
    }
    static int after(int at) { return (at + 1) % chunk_count; }

    // The filler's side: chunk `at` once it was handed back, or null once more was refused.
    Chunk* free_chunk(int at) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this, at] { return refused_ || !chunks_[at].filled; });
        return refused_ ? nullptr : &chunks_[at];
    }
    // Wakes the emptier only once what it waits for is there.
    void hand(Chunk& chunk, std::size_t used, bool last) {
        bool wake;
        {
            std::lock_guard<std::mutex> hold(lock_);
            chunk.used = used;
            chunk.last = last;
            chunk.filled = true;
            wake = emptier_waits_ && ready(waited_at_, waited_together_);
        }
        if (wake) changed_.notify_all();
    }

    // The emptier's side: chunk `at` once it was filled; it is the emptier's until handed back.
    // An emptier much faster than the filler may ask to be woken only once `together` chunks
    // from `at` on are filled (or the last one is): it then waits, and wakes, that many times
    // less often (each wake-up costs the filler a system call).
    Chunk& filled_chunk(int at, int together = 1) {
        std::unique_lock<std::mutex> hold(lock_);
        if (!chunks_[at].filled) {
            emptier_waits_ = true;
            waited_at_ = at;
            waited_together_ = together;
            changed_.wait(hold, [this, at, together] { return ready(at, together); });
            emptier_waits_ = false;
        }
        return chunks_[at];
    }
    // `refused`: the filler is to fill no more.
    void hand_back(Chunk& chunk, bool refused) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            chunk.filled = false;
            refused_ = refused_ || refused;
        }
        changed_.notify_all();
    }

private:
    // Whether `together` chunks from `at` on are filled, or those up to the last one.
    bool ready(int at, int together) const {
        for (int i = 0; i < together; ++i, at = after(at)) {
            if (!chunks_[at].filled) return false;
            if (chunks_[at].last) return true;
        }
        return true;
    }

    Chunk* chunks_ = nullptr;
    // Shared, under lock_: each chunk's used, last and filled, refused_, and what the emptier
    // waits for.
    std::mutex lock_;
    std::condition_variable changed_;
    bool refused_ = false;
    bool emptier_waits_ = false;
    int waited_at_ = 0;
    int waited_together_ = 1;
};

// Fills a chunk for a thread that reads it on another core. What is put is gathered in a
// small buffer of the filler's and goes on into the chunk whole cache lines at a time, by
// stores that pass the caches by: an ordinary store would first fetch each line back from
// the other core's cache (measured: the filling thread ran up to half as long again).
class ChunkFiller {
public:
    // The room that place() gives: any token, and fields of its own that go before it.
    static constexpr std::size_t place_room = token_buffer_bytes + 512;

    // `bytes`, 64-byte aligned, of `size` bytes.
    void begin(unsigned char* bytes, std::size_t size) {
        start_ = out_ = bytes;
        end_ = bytes + size;
        gathered_ = 0;
    }
    // Whether n more bytes fit in the chunk.
    bool has_room(std::size_t n) const { return static_cast<std::size_t>(end_ - out_) - gathered_ >= n; }
    // Room for place_room bytes behind those gathered: the caller writes there, then says how
    // many are kept with put_done.
    unsigned char* place() { return gather_ + gathered_; }
    void put_done(std::size_t n) {
        gathered_ += n;
        if (gathered_ >= gather_bytes) pass_lines_on();
    }
    // Puts the rest gathered into the chunk; returns the bytes it holds.
    std::size_t end() {
        std::memcpy(out_, gather_, gathered_);
        out_ += gathered_;
        gathered_ = 0;
#if QUARVEL_SSE2
        _mm_sfence();  // the lines stored past the caches reach memory before the hand-over
#endif
        return static_cast<std::size_t>(out_ - start_);
    }

private:
    static constexpr std::size_t gather_bytes = 2048;

    void pass_lines_on() {
        const std::size_t lines = gathered_ / 64 * 64;
#if QUARVEL_SSE2
        for (std::size_t i = 0; i < lines; i += 16) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(out_ + i),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(gather_ + i)));
        }
#else
        std::memcpy(out_, gather_, lines);
#endif
        out_ += lines;
        gathered_ -= lines;
        std::memcpy(gather_, gather_ + lines, gathered_);
    }

    unsigned char* start_ = nullptr;
    unsigned char* out_ = nullptr;  // where the chunk goes on: the start of a line
    unsigned char* end_ = nullptr;
    std::size_t gathered_ = 0;
    alignas(64) unsigned char gather_[gather_bytes + place_room];
};
