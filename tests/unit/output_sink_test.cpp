// SPDX-License-Identifier: MIT
// The output sink over long listings: the bytes of many blocks reach the stream whole and in
// order, whether the sink writes them itself or its writer thread does, and a write that
// fails far into the listing stops it soon after.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "listing/output_sink.h"
#include "support/scratch_stream.h"

namespace {

// Record i: a run of one letter, 1 to record_room bytes long, so that blocks end mid-run.
std::string record(unsigned i) {
    const std::size_t length = 1 + (i * 2654435761u) % OutputSink::record_room;
    return std::string(length, static_cast<char>('a' + i % 26));
}

// Every way the listing meets its sink: records committed one by one, a record sent on its way
// half built (before a wait for input) and finished after, a long put, and a message written
// to the same stream right after a flush, which must stand behind every record before it.
TEST(OutputSink, ManyBlocksReachTheStreamWholeAndInOrder) {
    std::FILE* out = temporary_stream();
    ASSERT_NE(out, nullptr);
    std::setvbuf(out, nullptr, _IONBF, 0);
    std::string want;
    {
        OutputSink sink(out, true);
        for (unsigned i = 0; i < 6000; ++i) {
            const std::string r = record(i);
            char* at = sink.reserve(r.size());
            if (i % 97 == 0) {
                std::memcpy(at, r.data(), r.size() / 2);
                sink.flush_committed();
                std::memcpy(at + r.size() / 2, r.data() + r.size() / 2, r.size() - r.size() / 2);
            } else {
                std::memcpy(at, r.data(), r.size());
            }
            sink.commit(at + r.size());
            want += r;
            if (i % 1000 == 999) {
                sink.flush();
                const std::string message = "message " + std::to_string(i) + "\n";
                std::fputs(message.c_str(), out);
                want += message;
            }
            if (i % 2500 == 0) {
                const std::string long_run(3 * OutputSink::record_room, '#');
                sink.put(long_run.data(), long_run.size());
                want += long_run;
            }
        }
        sink.flush();
        EXPECT_FALSE(sink.failed());
    }
    const std::string got = slurp(out);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "same length, other bytes or order";
    std::fclose(out);
}

#if defined(__GLIBC__)
// A stream that takes `room` bytes and then fails every write, like a disk that fills up.
struct FillingDisk {
    std::size_t room;
    std::size_t taken = 0;
};
ssize_t write_to_disk(void* cookie, const char* bytes, std::size_t count) {
    auto& disk = *static_cast<FillingDisk*>(cookie);
    if (disk.taken == disk.room) {
        errno = ENOSPC;
        return -1;
    }
    const std::size_t take = std::min(count, disk.room - disk.taken);
    static_cast<void>(bytes);
    disk.taken += take;
    return static_cast<ssize_t>(take);
}

TEST(OutputSink, AWriteThatFailsFarIntoTheListingStopsItSoonAfter) {
    FillingDisk disk{3u << 20};
    cookie_io_functions_t io{};
    io.write = write_to_disk;
    std::FILE* out = fopencookie(&disk, "w", io);
    ASSERT_NE(out, nullptr);
    std::setvbuf(out, nullptr, _IONBF, 0);
    std::size_t committed = 0;
    {
        OutputSink sink(out, true);
        const std::string r(100, 'x');
        while (!sink.failed() && committed < (64u << 20)) {
            sink.put(r.data(), r.size());
            committed += r.size();
        }
        EXPECT_TRUE(sink.failed());
        sink.flush();
    }
    EXPECT_EQ(disk.taken, disk.room);
    // Noticed within a few blocks of the failure, not at the end of the listing.
    EXPECT_LT(committed, disk.room + (8u << 20));
    std::fclose(out);
}
#endif

}  // namespace
