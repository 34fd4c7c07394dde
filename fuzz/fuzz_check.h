// SPDX-License-Identifier: MIT
// fuzz_check.h - what the fuzz targets share: a check that aborts with a readable reason, an
// in-memory input stream, and the input as the reader should give it back.
//
// The targets are built twice: with libFuzzer (clang, fuzz/CMakeLists.txt), and with the
// ordinary compiler plus a main that replays the committed inputs (tests/CMakeLists.txt).
// A failed check aborts in both, so libFuzzer keeps the input and the replay test fails.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// FUZZ_CHECK(condition, what, index): `index` is the call or record the check was made at.
#define FUZZ_CHECK(condition, what, index)                                                    \
    do {                                                                                      \
        if (!(condition)) fuzz_check_failed(#condition, what, static_cast<long long>(index)); \
    } while (0)

[[noreturn]] inline void fuzz_check_failed(const char* condition, const char* what,
                                           long long index) {
    std::fprintf(stderr, "fuzz check failed at #%lld: %s (%s)\n", index, what, condition);
    std::fflush(stderr);
    std::abort();
}

// A read-only stream over `size` bytes at `data`. fmemopen refuses an empty buffer on some C
// libraries, so an empty input gets an empty temporary file instead.
inline std::FILE* input_stream(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = size != 0 ? fmemopen(const_cast<std::uint8_t*>(data), size, "r") : std::tmpfile();
    if (f == nullptr) fuzz_check_failed("f != nullptr", "could not open the input stream", 0);
    return f;
}

// The input with CR LF and every lone CR turned into one LF: what the tokens joined give
// back, apart from line feeds inside tags that may have become blanks.
inline std::string with_line_feeds(const std::uint8_t* data, std::size_t size) {
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != '\r') {
            out += static_cast<char>(data[i]);
            continue;
        }
        out += '\n';
        if (i + 1 < size && data[i + 1] == '\n') ++i;
    }
    return out;
}
