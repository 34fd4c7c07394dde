// SPDX-License-Identifier: MIT
// reader_bench.cpp - XML_fgets alone, reading inputs of several shapes from an in-memory
// stream (fmemopen), and once from a temporary file for comparison. Reports bytes/s and
// tokens/s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "input_shapes.h"
#include "program/token_state.h"
#include "program/xml_fgets.h"
#include "tokenizer/xml_file.h"

namespace {

constexpr std::size_t input_bytes = 1 << 20;
constexpr int token_capacity = 4096;  // what the listing hands the reader

// Reads every token of `stream` (which XML_release closes); returns the number of tokens.
std::int64_t read_all(std::FILE* stream, std::vector<char>& buffer) {
    XML_FILE* file = XML_attach(stream);
    std::int64_t tokens = 0;
    for (;;) {
        const int n = XML_fgets(buffer.data(), token_capacity, file);
        benchmark::DoNotOptimize(n);
        if (xml_at_eof) break;
        ++tokens;
    }
    XML_release(file);
    return tokens;
}

void report(benchmark::State& state, std::size_t bytes, std::int64_t tokens) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
    state.counters["bytes/token"] =
        static_cast<double>(bytes) * static_cast<double>(state.iterations()) / static_cast<double>(tokens);
}

void BM_Reader(benchmark::State& state, Shape shape) {
    std::string input = make_input(shape, input_bytes);
    std::vector<char> buffer(token_capacity);
    std::int64_t tokens = 0;
    for (auto _ : state) {
        std::FILE* stream = fmemopen(input.data(), input.size(), "r");
        if (stream == nullptr) {
            state.SkipWithError("fmemopen failed");
            return;
        }
        tokens += read_all(stream, buffer);
    }
    report(state, input.size(), tokens);
}

// The same over a real file (a temporary one, in the page cache): adds the read system calls
// of the stream underneath, as in the program.
void BM_ReaderFromFile(benchmark::State& state, Shape shape) {
    const std::string input = make_input(shape, input_bytes);
    std::FILE* keep = std::tmpfile();
    if (keep == nullptr || std::fwrite(input.data(), 1, input.size(), keep) != input.size() ||
        std::fflush(keep) != 0) {
        state.SkipWithError("tmpfile failed");
        return;
    }
    const int fd = fileno(keep);
    std::vector<char> buffer(token_capacity);
    std::int64_t tokens = 0;
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        std::FILE* stream = fdopen(dup(fd), "r");
        if (stream == nullptr) {
            state.SkipWithError("fdopen failed");
            break;
        }
        tokens += read_all(stream, buffer);
    }
    std::fclose(keep);
    report(state, input.size(), tokens);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Reader, plain_text, Shape::plain_text);
BENCHMARK_CAPTURE(BM_Reader, tag_dense, Shape::tag_dense);
BENCHMARK_CAPTURE(BM_Reader, long_attributes, Shape::long_attributes);
BENCHMARK_CAPTURE(BM_Reader, comments, Shape::comments);
BENCHMARK_CAPTURE(BM_Reader, quote_blanks, Shape::quote_blanks);
BENCHMARK_CAPTURE(BM_Reader, directives, Shape::directives);
BENCHMARK_CAPTURE(BM_Reader, long_line, Shape::long_line);
BENCHMARK_CAPTURE(BM_Reader, zeros, Shape::zeros);
BENCHMARK_CAPTURE(BM_Reader, line_feeds, Shape::line_feeds);
BENCHMARK_CAPTURE(BM_Reader, open_comment, Shape::open_comment);
BENCHMARK_CAPTURE(BM_ReaderFromFile, tag_dense, Shape::tag_dense);
BENCHMARK_CAPTURE(BM_ReaderFromFile, plain_text, Shape::plain_text);
