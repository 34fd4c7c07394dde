// SPDX-License-Identifier: MIT
#include "tokenizer/byte_input.h"

#include "tokenizer/read_ahead_thread.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A stream is asked for no more than a window's worth at a time: fread waits until it has
// all it was asked for, and a pipe's first bytes should not wait for a whole buffer.
constexpr std::size_t stream_read_bytes = 128;

std::ptrdiff_t read_descriptor(void* context, unsigned char* into, std::size_t most) {
    const int fd = *static_cast<const int*>(context);
    for (;;) {
#ifdef _WIN32
        const int got = _read(fd, into, static_cast<unsigned>(std::min<std::size_t>(most, 1u << 30)));
#else
        const ssize_t got = read(fd, into, most);
#endif
        if (got >= 0) return static_cast<std::ptrdiff_t>(got);
        if (errno != EINTR) return -1;
    }
}

std::ptrdiff_t read_stream(void* context, unsigned char* into, std::size_t most) {
    auto* stream = static_cast<std::FILE*>(context);
    const std::size_t want = std::min(most, stream_read_bytes);
#if defined(__GLIBC__)
    const std::size_t got = fread_unlocked(into, 1, want, stream);
#else
    const std::size_t got = std::fread(into, 1, want, stream);
#endif
    if (got == 0 && std::ferror(stream)) return -1;
    return static_cast<std::ptrdiff_t>(got);
}

// What of the read-ahead the block scans may read: as far as it holds read or zeroed
// bytes, and the slack behind it once all of it does.
std::size_t readable_bytes(const ByteInput& input) {
    return input.bytes_ready == sizeof input.bytes ? sizeof input.bytes + sizeof input.slack : input.bytes_ready;
}

// After a read of `got` bytes into the read-ahead: zero bytes behind them, as far as a block
// scan of the last of them may look (two 64-byte blocks past their last whole block), and
// let the scans read that far.
void make_ready(ByteInput& input, std::size_t got) {
    const std::size_t want = std::min(sizeof input.bytes, (got + 63) / 64 * 64 + 128);
    if (want > input.bytes_ready) {
        const std::size_t from = std::max(got, input.bytes_ready);
        std::memset(input.bytes + from, 0, want - from);
        input.bytes_ready = want;
    }
    input.readable = readable_bytes(input);
}

void reset(ByteInput& input) {
    input.read = nullptr;
    input.context = nullptr;
    input.fd = -1;
    input.at_end = false;
    input.failed = false;
    input.read_errno = 0;
    input.last_read_short = false;
    input.may_wait = false;
    input.before_wait = nullptr;
    input.wait_context = nullptr;
    input.data = input.bytes;
    input.base = 0;
    input.next = 0;
    input.end = 0;
    input.readable = readable_bytes(input);
    input.read_most = sizeof input.bytes;
    input.ahead = nullptr;
    input.ahead_considered = false;
}

// After the first full block of a descriptor: a regular file with a few of the thread's
// blocks still to come gets a read-ahead thread. Starting one costs more than it gains on a
// file that the lexer is through with soon after.
void consider_read_ahead(ByteInput& input) {
    input.ahead_considered = true;
    if (!input.threads_allowed) return;
#if !defined(_WIN32)
    constexpr off_t read_ahead_least_left = 4 * static_cast<off_t>(read_ahead_block_bytes);
    struct stat status;
    if (input.fd < 0 || fstat(input.fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
    const off_t at = lseek(input.fd, 0, SEEK_CUR);
    if (at < 0 || status.st_size - at < read_ahead_least_left) return;
    input.ahead = read_ahead_start(input.fd);
#endif
}

// Whether the next read may wait: the last one came up short, or the descriptor (a pipe, a
// FIFO, a terminal) has nothing ready, though the last read filled the whole buffer.
bool read_may_wait(const ByteInput& input) {
    if (input.last_read_short) return true;
#if !defined(_WIN32)
    if (input.may_wait) {
        struct pollfd ready = {input.fd, POLLIN, 0};
        return poll(&ready, 1, 0) == 0;
    }
#endif
    return false;
}

bool refill_from_thread(ByteInput& input) {
    const unsigned char* block = nullptr;
    const std::ptrdiff_t got = read_ahead_next(input.ahead, &block, input.before_wait, input.wait_context);
    if (got <= 0) {
        input.at_end = true;
        input.failed = got != 0;
        if (input.failed) input.read_errno = errno;  // the thread's, handed over
        return false;
    }
    input.base += input.end;  // every byte of the block before was handed out
    input.data = block;
    input.next = 0;
    input.end = static_cast<std::size_t>(got);
    input.readable = read_ahead_block_bytes + read_ahead_slack;
    input.last_read_short = false;
    return true;
}

}  // namespace

void byte_input_over_descriptor(ByteInput& input, int fd) {
    reset(input);
#if defined(POSIX_FADV_SEQUENTIAL) && !defined(_WIN32)
    // Read from start to end once: the kernel may read further ahead. (Not a file: no matter.)
    (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    input.fd = fd;
    input.read = read_descriptor;
    input.context = &input.fd;
#if !defined(_WIN32)
    struct stat status;
    input.may_wait = fstat(fd, &status) != 0 || !S_ISREG(status.st_mode);
#endif
}

void byte_input_over_stream(ByteInput& input, std::FILE* stream) {
    reset(input);
    input.read = read_stream;
    input.context = stream;
}

void byte_input_over_memory(ByteInput& input, const void* bytes, std::size_t size) {
    reset(input);
    if (bytes == nullptr) size = 0;
    // All of it is at hand from the start, and nothing more will come.
    input.data = size == 0 ? input.bytes : static_cast<const unsigned char*>(bytes);
    input.end = size;
    input.readable = size == 0 ? input.readable : size;
    input.at_end = true;
}

void byte_input_over_function(ByteInput& input, ByteReadFunction read, void* context) {
    reset(input);
    input.read = read;
    input.context = context;
}

void byte_input_stop(ByteInput& input) {
    read_ahead_stop(input.ahead);
    input.ahead = nullptr;
}

bool byte_input_refill(ByteInput& input) {
    if (input.next < input.end) return true;
    if (input.at_end) return false;
    if (input.ahead != nullptr) return refill_from_thread(input);
    if (input.before_wait != nullptr && read_may_wait(input)) input.before_wait(input.wait_context);
    const std::size_t most = input.read_most == 0 || input.read_most > sizeof input.bytes
                                 ? sizeof input.bytes
                                 : input.read_most;
    errno = 0;  // so that a read function that fails without setting errno leaves none
    const std::ptrdiff_t got = input.read(input.context, input.bytes, most);
    if (got <= 0 || static_cast<std::size_t>(got) > most) {
        input.at_end = true;
        input.failed = got != 0;  // a failed read is the end of input too, but reported
        if (input.failed) input.read_errno = got < 0 ? errno : 0;
        return false;
    }
    input.base += input.end;  // every byte of the block before was handed out
    input.next = 0;
    input.end = static_cast<std::size_t>(got);
    make_ready(input, input.end);
    input.last_read_short = input.end < most;
    if (!input.ahead_considered && input.fd >= 0 && most == sizeof input.bytes && !input.last_read_short) {
        consider_read_ahead(input);
    }
    return true;
}

std::size_t byte_input_take(ByteInput& input, unsigned char* into, std::size_t most) {
    if (!byte_input_refill(input)) return 0;
    const std::size_t count = std::min(most, input.end - input.next);
    std::memcpy(into, input.data + input.next, count);
    input.next += count;
    return count;
}
