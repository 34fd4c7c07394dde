// SPDX-License-Identifier: MIT
// Many lexers on many threads at once, each with its own source kind and layout, over the test
// inputs: every listing must be the one a single thread makes. Run under ThreadSanitizer, it
// shows that lexers share no mutable state.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "api/api_support.h"
#include "support/scratch_stream.h"

// MinGW-w64's win32 threading variant has no std::thread.
#if !defined(__GLIBCXX__) || defined(_GLIBCXX_HAS_GTHREADS)
namespace {

// One listing made one of three ways: through quarvel_list from memory, through a stream
// source, or token by token with quarvel_record.
std::string listing_by(int way, const std::string& input, unsigned layout) {
    if (way == 0) return listing_of(input, layout);
    if (way == 2) return records_of(input, layout);
    std::FILE* in = temporary_stream();
    std::FILE* out = temporary_stream();
    std::string listing = "no stream";
    if (in != nullptr && out != nullptr) {
        std::fwrite(input.data(), 1, input.size(), in);
        std::rewind(in);
        quarvel_lexer* lexer = nullptr;
        if (quarvel_open_stream(&lexer, in) == QUARVEL_OK &&
            quarvel_list(lexer, out, layout, "-", nullptr) == QUARVEL_OK) {
            listing = slurp(out);
        }
        quarvel_close(lexer);
    }
    if (in) std::fclose(in);
    if (out) std::fclose(out);
    return listing;
}

TEST(Threads, ManyLexersAtOnceListAsOneDoes) {
    std::vector<std::string> inputs;
    for (const std::string& path : test_inputs()) inputs.push_back(read_file(path));
    // A long input too, so that the threads overlap: cuts, comments and zero bytes.
    std::string big;
    for (int i = 0; i < 2000; ++i) big += inputs[static_cast<std::size_t>(i) % inputs.size()];
    big += std::string(5000, 'x') + std::string("\0<!--\n", 6);
    inputs.push_back(big);

    std::vector<std::vector<std::string>> want(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        for (unsigned layout : all_layouts) want[i].push_back(listing_of(inputs[i], layout));
    }

    constexpr int thread_count = 16, rounds = 6;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r) {
                const std::size_t input = static_cast<std::size_t>(t + r) % inputs.size();
                const unsigned layout = all_layouts[(t / 3 + r) % 4];
                if (listing_by((t + r) % 3, inputs[input], layout) != want[input][layout]) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
#endif
