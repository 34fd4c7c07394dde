// SPDX-License-Identifier: MIT
// quarvel_set_threads(lexer, 0): no thread starts, neither the read-ahead of a large regular
// file nor the writer of quarvel_list nor the text thread of quarvel_text. The threads of the
// process are counted in /proc/self/task while the tokens are read and while the listing or
// the text writes (through a stream or write function that counts them); without the switch
// the same probes see the threads start, which shows that they would see them.
#include <gtest/gtest.h>

#if defined(__linux__) && defined(__GLIBC__)
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quarvel/quarvel.h"

namespace {

int thread_count() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(tasks);
    return count;
}

// A regular file of more than 4 MB, deleted when the test ends.
class LargeFile : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/quarvel-no-threads-XXXXXX";
        fd_ = mkstemp(name);
        ASSERT_GE(fd_, 0);
        unlink(name);
        std::string chunk;
        for (int i = 0; i < 2000; ++i) chunk += "<li class=\"x\">item " + std::to_string(i) + "</li>\n";
        for (std::size_t written = 0; written < (6u << 20); written += chunk.size()) {
            ASSERT_EQ(write(fd_, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
        }
        ASSERT_EQ(lseek(fd_, 0, SEEK_SET), 0);
    }
    void TearDown() override {
        if (fd_ >= 0) close(fd_);
    }

    // The most threads seen while every token of the file is read with quarvel_next.
    int most_threads_reading(int allowed) {
        quarvel_lexer* lexer = nullptr;
        if (quarvel_open_fd(&lexer, fd_) != QUARVEL_OK) return -1;
        EXPECT_EQ(quarvel_set_threads(lexer, allowed), QUARVEL_OK);
        quarvel_token token;
        int most = thread_count();
        long tokens = 0;
        while (quarvel_next(lexer, &token) == QUARVEL_TOKEN) {
            if (++tokens % 1000 == 0) most = std::max(most, thread_count());
        }
        quarvel_close(lexer);
        return most;
    }

    // The most threads seen by the writes of quarvel_list of the whole file.
    int most_threads_listing(int allowed) {
        quarvel_lexer* lexer = nullptr;
        if (quarvel_open_fd(&lexer, fd_) != QUARVEL_OK) return -1;
        EXPECT_EQ(quarvel_set_threads(lexer, allowed), QUARVEL_OK);
        int most = thread_count();
        cookie_io_functions_t counting = {};
        counting.write = [](void* seen, const char*, size_t size) -> ssize_t {
            int& most_seen = *static_cast<int*>(seen);
            most_seen = std::max(most_seen, thread_count());
            return static_cast<ssize_t>(size);
        };
        std::FILE* out = fopencookie(&most, "w", counting);
        if (out == nullptr) return -1;
        EXPECT_EQ(quarvel_list(lexer, out, QUARVEL_NUMBERED, "large", nullptr), QUARVEL_OK);
        std::fclose(out);
        quarvel_close(lexer);
        return most;
    }

    // The most threads seen by the writes of quarvel_text of the whole file, read into memory
    // (where no read-ahead thread starts).
    int most_threads_texting(int allowed) {
        std::string page;
        char block[1 << 16];
        ssize_t got;
        if (lseek(fd_, 0, SEEK_SET) != 0) return -1;
        while ((got = read(fd_, block, sizeof block)) > 0) page.append(block, static_cast<std::size_t>(got));
        quarvel_lexer* lexer = nullptr;
        if (quarvel_open_memory(&lexer, page.data(), page.size()) != QUARVEL_OK) return -1;
        EXPECT_EQ(quarvel_set_threads(lexer, allowed), QUARVEL_OK);
        int most = thread_count();
        const auto counting = [](void* seen, const void*, size_t) -> int {
            int& most_seen = *static_cast<int*>(seen);
            most_seen = std::max(most_seen, thread_count());
            return 0;
        };
        EXPECT_EQ(quarvel_text(lexer, counting, &most), QUARVEL_OK);
        quarvel_close(lexer);
        return most;
    }

    int fd_ = -1;
};

TEST_F(LargeFile, NoReadAheadThreadWhenThreadsAreOff) {
    const int before = thread_count();
    ASSERT_GT(before, 0);
    EXPECT_EQ(most_threads_reading(0), before);
}

TEST_F(LargeFile, NoThreadInAListingWhenThreadsAreOff) {
    const int before = thread_count();
    ASSERT_GT(before, 0);
    EXPECT_EQ(most_threads_listing(0), before);
}

TEST_F(LargeFile, NoTextThreadWhenThreadsAreOff) {
    const int before = thread_count();
    ASSERT_GT(before, 0);
    EXPECT_EQ(most_threads_texting(0), before);
}

// The probes see the threads that start by default.
TEST_F(LargeFile, ByDefaultTheProbesSeeThreads) {
    const int before = thread_count();
    EXPECT_GT(most_threads_reading(1), before) << "the read-ahead of a large file";
    ASSERT_EQ(lseek(fd_, 0, SEEK_SET), 0);
    EXPECT_GT(most_threads_listing(1), before) << "the listing's writer or read-ahead";
    EXPECT_GT(most_threads_texting(1), before) << "the text thread";
}

}  // namespace
#endif
