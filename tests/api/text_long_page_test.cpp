// SPDX-License-Identifier: MIT
// The text of pages long enough to be made on the library's text thread: the same text as
// without threads, from memory, through a read function and after tokens taken first; a
// refused write that stops the reading early, with its errno; a failed read with its errno;
// and, where there are signals, a write to a closed pipe that raises SIGPIPE on the caller's
// thread, as its own write would.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "quarvel/quarvel.h"

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace {

int append_to(void* context, const void* bytes, size_t size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(bytes), size);
    return 0;
}

// A paragraph and its text, worked out by hand. Each carries something across the tokens it
// is cut into: a hidden element, a comment or a tag longer than a token, a reference, a word
// cut for its length.
struct Paragraph {
    std::string page;
    std::string text;
};

std::vector<Paragraph> paragraphs() {
    const std::string script(5000, ';');
    const std::string word(6000, 'w');
    const std::string value(9000, 'v');
    return {
        {"<p>alpha &amp; beta</p>\n", "alpha & beta"},
        {"<p>gam<b>ma</b> &lt;d&gt;</p>", "gamma <d>"},
        {"<p><script>if (a<b) x(\"</p>\");" + script + "</script>after</p>", "after"},
        {"<p>" + word + "</p>", word},
        {"<p><!-- <p>no</p> " + script + " -->kept</p>", "kept"},
        {"<p><span title=\"" + value + "\">t</span></p>", "t"},
        {"<p>x&nbsp;y\n\n  z</p>", "x\xC2\xA0y z"},
        {"<p><style>p { }</style>s<template><p>no</template>t</p>", "st"},
    };
}

// About `bytes` of paragraphs in a pseudo-random order, with one script of a megabyte in the
// middle, which outlasts every chunk the text thread takes; and the text of them all.
Paragraph long_page(std::size_t bytes) {
    const std::vector<Paragraph> pieces = paragraphs();
    Paragraph page;
    std::uint64_t state = 2027;
    bool long_script = false;
    while (page.page.size() < bytes) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const Paragraph& piece = pieces[static_cast<std::size_t>(state >> 33) % pieces.size()];
        page.page += piece.page;
        page.text += (page.text.empty() ? "" : "\n\n") + piece.text;
        if (!long_script && page.page.size() > bytes / 2) {
            page.page += "<script>" + std::string(1 << 20, 'x') + "</script>";
            long_script = true;
        }
    }
    page.text += "\n";
    return page;
}

// A read function over a string, `chunk` bytes at a time; counts what it handed out.
struct Chunks {
    const std::string* bytes;
    std::size_t chunk;
    std::size_t at = 0;
};
ptrdiff_t read_chunk(void* context, unsigned char* into, size_t most) {
    auto& c = *static_cast<Chunks*>(context);
    std::size_t n = c.bytes->size() - c.at;
    if (n > c.chunk) n = c.chunk;
    if (n > most) n = most;
    std::memcpy(into, c.bytes->data() + c.at, n);
    c.at += n;
    return static_cast<ptrdiff_t>(n);
}

enum class Origin { memory, memory_no_threads, function, after_a_token };

std::string text_from(Origin origin, const std::string& page) {
    quarvel_lexer* lexer = nullptr;
    Chunks chunks{&page, 4097};
    if (origin == Origin::function) {
        EXPECT_EQ(quarvel_open_function(&lexer, read_chunk, &chunks), QUARVEL_OK);
    } else {
        EXPECT_EQ(quarvel_open_memory(&lexer, page.data(), page.size()), QUARVEL_OK);
    }
    if (origin == Origin::memory_no_threads) {
        EXPECT_EQ(quarvel_set_threads(lexer, 0), QUARVEL_OK);
    }
    std::string text;
    if (origin == Origin::after_a_token) {
        // The first paragraph's start tag, and whatever the lexer read ahead with it.
        EXPECT_EQ(quarvel_set_rules(lexer, QUARVEL_RULES_HTML), QUARVEL_OK);
        quarvel_token token;
        EXPECT_EQ(quarvel_next(lexer, &token), QUARVEL_TOKEN);
        EXPECT_EQ(std::string(token.bytes, token.length), "<p>");
    }
    EXPECT_EQ(quarvel_text(lexer, append_to, &text), QUARVEL_OK);
    quarvel_close(lexer);
    return text;
}

TEST(TextLongPage, SameTextFromEveryOrigin) {
    const Paragraph page = long_page(std::size_t{6} << 20);
    for (Origin origin : {Origin::memory, Origin::memory_no_threads, Origin::function, Origin::after_a_token}) {
        const std::string text = text_from(origin, page.page);
        EXPECT_EQ(text.size(), page.text.size()) << "origin " << static_cast<int>(origin);
        EXPECT_TRUE(text == page.text) << "origin " << static_cast<int>(origin);
    }
}

// Pages just short of where a thread would start and past it.
TEST(TextLongPage, SameTextAroundTheThreadStart) {
    for (std::size_t bytes : {std::size_t{900} << 10, std::size_t{1100} << 10, std::size_t{2} << 20}) {
        const Paragraph page = long_page(bytes);
        EXPECT_TRUE(text_from(Origin::memory, page.page) == page.text) << bytes;
        EXPECT_TRUE(text_from(Origin::function, page.page) == page.text) << bytes;
    }
}

// A write function that takes `taken` blocks, then refuses one, as a full disk would.
struct Refusal {
    int taken;
    int calls = 0;
};
int refuse_as_full(void* context, const void*, size_t) {
    auto& refusal = *static_cast<Refusal*>(context);
    if (refusal.calls++ < refusal.taken) return 0;
    errno = ENOSPC;
    return -1;
}

TEST(TextLongPage, RefusedWriteStopsTheReadingWithItsErrno) {
    const std::string page = long_page(std::size_t{40} << 20).page;
    // Refused on the caller's thread (a short page, the first block of a long one) and on
    // the text thread (a block of a long page well past its first megabyte).
    const struct {
        std::size_t size;
        int taken;
    } cases[] = {{1000, 0}, {page.size(), 0}, {page.size(), 40}};
    for (const auto& c : cases) {
        const std::string part = page.substr(0, c.size);
        Chunks chunks{&part, 1 << 16};
        quarvel_lexer* lexer = nullptr;
        ASSERT_EQ(quarvel_open_function(&lexer, read_chunk, &chunks), QUARVEL_OK);
        Refusal refusal{c.taken};
        errno = 0;
        EXPECT_EQ(quarvel_text(lexer, refuse_as_full, &refusal), QUARVEL_ERROR_WRITE) << c.taken;
        EXPECT_EQ(errno, ENOSPC) << c.taken;
        EXPECT_EQ(refusal.calls, c.taken + 1) << "no write after the refused one";
        // Not much more was read than the text written needed.
        EXPECT_LT(chunks.at, part.size() < (std::size_t{1} << 20) ? part.size() + 1 : part.size() / 2) << c.taken;
        quarvel_close(lexer);
    }
}

// A read function that hands `good` bytes of a page, then fails as a disk would.
struct FailingRead {
    Chunks chunks;
    std::size_t good;
};
ptrdiff_t read_then_fail(void* context, unsigned char* into, size_t most) {
    auto& f = *static_cast<FailingRead*>(context);
    if (f.chunks.at >= f.good) {
        errno = EIO;
        return -1;
    }
    return read_chunk(&f.chunks, into, std::min(most, f.good - f.chunks.at));
}

// A read that fails on the caller's thread while the text thread works: the text of what
// was read, then QUARVEL_ERROR_READ with the read's errno.
TEST(TextLongPage, ReadFailurePastTheThreadStart) {
    const std::string page = long_page(std::size_t{6} << 20).page;
    const std::size_t good = std::size_t{5} << 20;
    const std::string part = page.substr(0, good);
    FailingRead failing{Chunks{&page, 1 << 16}, good};
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_function(&lexer, read_then_fail, &failing), QUARVEL_OK);
    std::string text;
    errno = 0;
    EXPECT_EQ(quarvel_text(lexer, append_to, &text), QUARVEL_ERROR_READ);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(quarvel_errno(lexer), EIO);
    quarvel_close(lexer);
    EXPECT_TRUE(text == text_from(Origin::memory_no_threads, part));
}

#ifndef _WIN32
pthread_t caller;
int pipe_signals = 0;
bool on_the_caller = false;

void note_pipe_signal(int) {
    ++pipe_signals;
    on_the_caller = pthread_equal(pthread_self(), caller) != 0;
}

// The status and errno of quarvel_text_fd of a long page onto a pipe whose reader is gone.
int text_into_closed_pipe(int* error) {
    static const std::string page = long_page(std::size_t{4} << 20).page;
    int ends[2];
    if (pipe(ends) != 0) return 1;
    close(ends[0]);
    quarvel_lexer* lexer = nullptr;
    EXPECT_EQ(quarvel_open_memory(&lexer, page.data(), page.size()), QUARVEL_OK);
    errno = 0;
    const int status = quarvel_text_fd(lexer, ends[1]);
    *error = errno;
    quarvel_close(lexer);
    close(ends[1]);
    return status;
}

TEST(TextLongPage, ClosedPipeRaisesSigpipeOnTheCallersThread) {
    struct sigaction handled = {}, kept = {};
    handled.sa_handler = note_pipe_signal;
    sigemptyset(&handled.sa_mask);
    ASSERT_EQ(sigaction(SIGPIPE, &handled, &kept), 0);
    caller = pthread_self();
    int error = 0;
    EXPECT_EQ(text_into_closed_pipe(&error), QUARVEL_ERROR_WRITE);
    EXPECT_EQ(error, EPIPE);
    EXPECT_EQ(pipe_signals, 1);
    EXPECT_TRUE(on_the_caller);

    // Ignored, it is only the failed write.
    struct sigaction ignored = {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    ASSERT_EQ(sigaction(SIGPIPE, &ignored, nullptr), 0);
    EXPECT_EQ(text_into_closed_pipe(&error), QUARVEL_ERROR_WRITE);
    EXPECT_EQ(error, EPIPE);
    EXPECT_EQ(pipe_signals, 1);
    ASSERT_EQ(sigaction(SIGPIPE, &kept, nullptr), 0);
}
#endif

}  // namespace
