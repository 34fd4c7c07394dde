// SPDX-License-Identifier: MIT
// Records of a slow input go out before the listing waits for more of it, also when the input
// paused right after a read that filled the whole read-ahead buffer, so that no read came up
// short before the wait. (POSIX: a real pipe, fed by a thread of the test.)
#include <gtest/gtest.h>

#ifndef _WIN32
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <unistd.h>

#include "common/settings.h"
#include "program/list_file.h"
#include "support/scratch_stream.h"
#include "program/xml_fgets.h"

namespace {

TEST(SlowInput, RecordsOfAFullReadGoOutBeforeTheWait) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::FILE* in = fdopen(ends[0], "r");
    std::FILE* out = temporary_stream();
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    // Exactly one read's worth (64 KB, which a pipe holds), then a pause until the records of
    // all of it have arrived, then one more token and the end.
    std::string piece;
    while (piece.size() < 65536) piece += "<a>\n";
    ASSERT_EQ(piece.size(), 65536u);
    const std::size_t records_bytes = (piece.size() / 4) * (9 + 6);  // "1000:<a>\n", "2001:\n"
    std::atomic<bool> arrived{false};
    std::thread feeder([&] {
        if (write(ends[1], piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) return;
        for (int i = 0; i < 2000 && !arrived; ++i) {  // at most 20 s
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            arrived = std::ftell(out) >= static_cast<long>(records_bytes);
        }
        (void)!write(ends[1], "<b>\n", 4);
        close(ends[1]);
    });
    XML_FILE* source = XML_attach(in);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(list_tokens(source, out, "pipe"), ListingEnd::complete);
    feeder.join();
    XML_release(source);
    EXPECT_TRUE(arrived) << "the records of the first 64 KB waited for the rest of the input";
    EXPECT_EQ(std::ftell(out), static_cast<long>(records_bytes + 15));
    std::fclose(out);
}

}  // namespace
#endif
