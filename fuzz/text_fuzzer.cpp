// SPDX-License-Identifier: MIT
// text_fuzzer.cpp - the text extractor of the C interface over arbitrary bytes. The page is
// read from an exact heap copy of the input (so the address sanitizer sees any read past
// it), then again through a read function that hands it in chunks of random sizes, each a
// heap copy of its own freed at once; both must give the same text, and the text must keep
// the promises that hold for every page: no zero byte, no line end at its start, a line feed
// at its end. A write function that refuses after some bytes must stop the extraction with
// QUARVEL_ERROR_WRITE. The random sizes come from a generator seeded with a hash of the
// input, so a saved input replays the same way. This build starts the text thread after the
// first kilobyte of a page, with small chunks (fuzz/CMakeLists.txt): pages past it have
// their text made on it, through several chunks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "quarvel/quarvel.h"

namespace {

// A small generator (xorshift), seeded from the input.
class Random {
public:
    Random(const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) state_ = (state_ ^ data[i]) * 0x100000001B3u;
        if (state_ == 0) state_ = 1;
    }
    std::size_t below(std::size_t n) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<std::size_t>(state_ % n);
    }

private:
    std::uint64_t state_ = 0xCBF29CE484222325u;
};

struct Chunks {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    Random* random;
};

std::ptrdiff_t read_chunk(void* context, unsigned char* into, std::size_t most) {
    auto& c = *static_cast<Chunks*>(context);
    std::size_t n = 1 + c.random->below(c.random->below(2) == 0 ? 8 : 5000);
    if (n > c.size - c.at) n = c.size - c.at;
    if (n > most) n = most;
    // A copy of its own, freed at once: nothing of it may be read after this call.
    std::unique_ptr<unsigned char[]> chunk(new unsigned char[n + 1]);
    if (n > 0) std::memcpy(chunk.get(), c.data + c.at, n);
    if (n > 0) std::memcpy(into, chunk.get(), n);
    c.at += n;
    return static_cast<std::ptrdiff_t>(n);
}

int append_to(void* context, const void* bytes, std::size_t size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(bytes), size);
    return 0;
}

struct Limited {
    std::size_t left;
};
int refuse_past(void* context, const void*, std::size_t size) {
    auto& l = *static_cast<Limited*>(context);
    if (size > l.left) return 1;
    l.left -= size;
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<std::uint8_t[]> page(new std::uint8_t[size == 0 ? 1 : size]);
    if (size > 0) std::memcpy(page.get(), data, size);

    quarvel_lexer* lexer = nullptr;
    FUZZ_CHECK(quarvel_open_memory(&lexer, page.get(), size) == QUARVEL_OK, "a lexer over memory", 0);
    std::string whole;
    FUZZ_CHECK(quarvel_text(lexer, append_to, &whole) == QUARVEL_OK, "the text of memory", 0);
    quarvel_close(lexer);

    FUZZ_CHECK(whole.find('\0') == std::string::npos, "no zero byte in the text", whole.find('\0'));
    FUZZ_CHECK(whole.empty() || whole.back() == '\n', "the text ends with a line feed", whole.size());
    FUZZ_CHECK(whole.empty() || whole.front() != '\n', "the text begins with no line end", 0);

    Random random(data, size);
    for (int round = 0; round < 2; ++round) {
        Chunks chunks{page.get(), size, 0, &random};
        FUZZ_CHECK(quarvel_open_function(&lexer, read_chunk, &chunks) == QUARVEL_OK, "a lexer over a function", round);
        std::string chunked;
        FUZZ_CHECK(quarvel_text(lexer, append_to, &chunked) == QUARVEL_OK, "the text in chunks", round);
        quarvel_close(lexer);
        FUZZ_CHECK(chunked == whole, "the same text whatever the chunks", round);
    }

    if (!whole.empty()) {
        Limited limited{random.below(whole.size())};
        FUZZ_CHECK(quarvel_open_memory(&lexer, page.get(), size) == QUARVEL_OK, "a lexer over memory", 1);
        FUZZ_CHECK(quarvel_text(lexer, refuse_past, &limited) == QUARVEL_ERROR_WRITE, "a refused write stops it",
                   limited.left);
        quarvel_close(lexer);
    }
    return 0;
}
