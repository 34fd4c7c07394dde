// SPDX-License-Identifier: MIT
// What the header promises about memory: a lexer's size, and that every call runs on a thread
// with a stack of 64 KB.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "quarvel/quarvel.h"
#include "support/scratch_stream.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
#include <malloc.h>
#define HAVE_MALLINFO2 1
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define UNDER_SANITIZER 1
#endif
#endif

#if HAVE_MALLINFO2 && !UNDER_SANITIZER
// The bytes the allocator handed out while `open` ran, and the lexer it made.
template <class Open>
std::size_t bytes_allocated_by(Open open) {
    quarvel_lexer* lexer = nullptr;
    const std::size_t before = mallinfo2().uordblks;
    EXPECT_EQ(open(&lexer), QUARVEL_OK);
    const std::size_t after = mallinfo2().uordblks;
    quarvel_close(lexer);
    return after - before;
}
#endif

TEST(Memory, ALexerTakesAbout115KB) {
#if HAVE_MALLINFO2 && !UNDER_SANITIZER
    // The header says "about 115 KB": its 64 KB read-ahead, the 4 KB token buffers of its
    // batch of 256 tokens, its batch and its copy of the last token.
    const std::size_t over_memory = bytes_allocated_by([](quarvel_lexer** l) { return quarvel_open_memory(l, "x", 1); });
    const std::size_t over_descriptor = bytes_allocated_by([](quarvel_lexer** l) { return quarvel_open_fd(l, 0); });
    // An allocator of a tool's own (valgrind's) counts nothing here.
    if (over_memory == 0 && over_descriptor == 0) GTEST_SKIP() << "mallinfo2 counts nothing under this allocator";
    for (std::size_t bytes : {over_memory, over_descriptor}) {
        EXPECT_GE(bytes, 110000u);
        EXPECT_LE(bytes, 120000u);
    }
#else
    GTEST_SKIP() << "no mallinfo2 here (glibc 2.33 or later, without a sanitizer's allocator)";
#endif
}

#if !defined(_WIN32)
// Every call a lexer and an attribute reader take, over inputs long enough for their threads
// and their buffers to fill; failures are counted, for the thread has no test of its own.
void* every_call(void* failures_out) {
    int failures = 0;
    auto expect = [&failures](bool good) { failures += good ? 0 : 1; };
    using namespace std::string_literals;
    const std::string line = "<p id=\"a&amp;b\">text\0 here</p>\r\n<!-- a\ncomment -->"s;
    std::string page;
    while (page.size() < 400000) page += line;
    quarvel_lexer* lexer = nullptr;
    quarvel_token token;
    quarvel_span spans[16];
    expect(quarvel_open_memory(&lexer, page.data(), page.size()) == QUARVEL_OK);
    expect(quarvel_next(lexer, &token) == QUARVEL_TOKEN);
    expect(quarvel_mend(lexer) == 0);
    expect(quarvel_next_batch(lexer, spans, 16) == 16);
    expect(quarvel_next(lexer, &token) == QUARVEL_TOKEN);  // a batch read ahead, to be listed first
    std::FILE* out = temporary_stream();
    expect(quarvel_list(lexer, out, QUARVEL_VERBOSE, "page", out) == QUARVEL_OK);
    quarvel_close(lexer);
    expect(quarvel_open_memory(&lexer, page.data(), page.size()) == QUARVEL_OK);
    expect(quarvel_list_fd(lexer, fileno(out), QUARVEL_NUMBERED, "page", out) == QUARVEL_OK);
    quarvel_close(lexer);
    std::fclose(out);
    const std::string path = "small-stack-" + std::to_string(getpid()) + ".txt";
    expect(quarvel_open_memory(&lexer, page.data(), page.size()) == QUARVEL_OK);
    expect(quarvel_list_path(lexer, path.c_str(), QUARVEL_TERSE, "page", nullptr) == QUARVEL_OK);
    quarvel_close(lexer);
    expect(quarvel_open_path(&lexer, path.c_str()) == QUARVEL_OK);
    while (quarvel_next(lexer, &token) == QUARVEL_TOKEN) {
        char record[QUARVEL_RECORD_MAX];
        expect(quarvel_record(&token, QUARVEL_VERBOSE | QUARVEL_NUMBERED, record, sizeof record, nullptr) > 0);
    }
    quarvel_close(lexer);
    std::remove(path.c_str());
    quarvel_attributes* reader = nullptr;
    quarvel_attribute attribute;
    char value[256];
    std::size_t written = 0;
    const char tag[] = "<p id=\"a&amp;b\" class=x>";
    expect(quarvel_attributes_open(&reader) == QUARVEL_OK);
    expect(quarvel_attributes_feed(reader, tag, sizeof tag - 1, 0) == QUARVEL_OK);
    expect(quarvel_attributes_next_whole(reader, &attribute, value, sizeof value, 1) == QUARVEL_ATTRIBUTE);
    expect(quarvel_attributes_next(reader, &attribute) == QUARVEL_ATTRIBUTE);
    expect(quarvel_attributes_decode(reader, &attribute, value, sizeof value, &written) == QUARVEL_OK);
    expect(quarvel_decode("&lt;", 4, value, sizeof value, &written) == QUARVEL_OK && written == 1);
    quarvel_attributes_close(reader);
    *static_cast<int*>(failures_out) = failures;
    return nullptr;
}

TEST(SmallStack, EveryCallRunsOnAThreadWith64KB) {
#if UNDER_SANITIZER
    // A sanitizer's frames are several times their size: the promise is for a plain build.
    std::size_t stack = 1u << 20;
#else
    std::size_t stack = 64u << 10;
#endif
    // Some systems allow no thread so small (ARM64 Linux asks for 128 KB): there the least
    // stack a thread may have.
    const long least = sysconf(_SC_THREAD_STACK_MIN);
    if (least > 0 && stack < static_cast<std::size_t>(least)) {
        stack = static_cast<std::size_t>(least);
        std::printf("the least stack a thread may have here: %zu bytes\n", stack);
    }
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stack), 0);
    pthread_t thread;
    int failures = -1;
    ASSERT_EQ(pthread_create(&thread, &attributes, every_call, &failures), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(failures, 0);
}
#endif

}  // namespace
