// SPDX-License-Identifier: MIT
// writer_bench.cpp - the record writers into an OutputSink over a stream on /dev/null.
// Reports bytes/s of records written and records/s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "listing/output_sink.h"
#include "listing/record_writer.h"

namespace {

// A gathering sink (as in a listing without debugging) over /dev/null.
class NullSink {
public:
    NullSink() : stream_(std::fopen("/dev/null", "w")) {
        if (stream_ != nullptr) sink_ = std::make_unique<OutputSink>(stream_, true);
    }
    ~NullSink() {
        if (sink_) sink_->flush();
        if (stream_ != nullptr) std::fclose(stream_);
    }
    OutputSink* get() { return sink_.get(); }

private:
    std::FILE* stream_;
    std::unique_ptr<OutputSink> sink_;
};

std::string token_of(std::int64_t length) {
    std::string t = "<a href=\"x\">";
    while (static_cast<std::int64_t>(t.size()) < length) t += "word ";
    t.resize(static_cast<std::size_t>(length));
    return t;
}

void report(benchmark::State& state, std::int64_t record_bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * record_bytes);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Prefix and record of a tag token of range(0) bytes, as the terse layout writes it.
void BM_TerseRecord(benchmark::State& state) {
    NullSink null;
    if (null.get() == nullptr) return state.SkipWithError("cannot open /dev/null");
    const std::string token = token_of(state.range(0));
    const int length = static_cast<int>(token.size());
    for (auto _ : state) {
        char prefix[5];
        terse_prefix(prefix, token_tag, 0, length, false);
        put_terse_record(*null.get(), prefix, token.data(), length);
    }
    report(state, length + 6);
}

// The verbose record of the same token.
void BM_VerboseRecord(benchmark::State& state) {
    NullSink null;
    if (null.get() == nullptr) return state.SkipWithError("cannot open /dev/null");
    const std::string token = token_of(state.range(0)) + "\n";  // shown as "+LF"
    for (auto _ : state) put_verbose_record(*null.get(), token_tag, 0, token.data(), static_cast<int>(token.size()));
    report(state, static_cast<std::int64_t>(token.size()) + 11);
}

// A line number in front of a record: range(0) is the number.
void BM_LineNumber(benchmark::State& state) {
    NullSink null;
    if (null.get() == nullptr) return state.SkipWithError("cannot open /dev/null");
    const std::int64_t line = state.range(0);
    for (auto _ : state) put_line_number(*null.get(), line, false);
    report(state, static_cast<std::int64_t>(std::to_string(line).size()) + 1);
}

// A numbered terse record, as "-n" writes it.
void BM_NumberedTerseRecord(benchmark::State& state) {
    NullSink null;
    if (null.get() == nullptr) return state.SkipWithError("cannot open /dev/null");
    const std::string token = token_of(state.range(0));
    const int length = static_cast<int>(token.size());
    const std::int64_t line = 123456;  // "123456/"
    for (auto _ : state) {
        put_line_number(*null.get(), line, false);
        char prefix[5];
        terse_prefix(prefix, token_tag, 0, length, false);
        put_terse_record(*null.get(), prefix, token.data(), length);
    }
    report(state, length + 6 + 7);
}

}  // namespace

BENCHMARK(BM_TerseRecord)->Arg(1)->Arg(16)->Arg(64)->Arg(512)->Arg(4095);
BENCHMARK(BM_VerboseRecord)->Arg(1)->Arg(16)->Arg(64)->Arg(512)->Arg(4095);
BENCHMARK(BM_LineNumber)->Arg(7)->Arg(123456)->Arg(1234567890123);
BENCHMARK(BM_NumberedTerseRecord)->Arg(16)->Arg(512);
