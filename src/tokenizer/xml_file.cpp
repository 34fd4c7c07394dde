#include "tokenizer/xml_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <cerrno>
#include <stdio.h>
#include <unistd.h>
#endif

#include "common/my_fclose.h"
#include "tokenizer/token_state.h"

void* (*xml_file_allocate)(std::size_t bytes) = std::malloc;
unsigned xml_window_serial = 0;

namespace {

#ifndef _WIN32
// Bytes read from the stream's descriptor ahead of the window, 64 KB at a time: a source owns
// its stream, so the stream's own buffering and its lock buy nothing, and a read returns what
// a pipe holds at once instead of waiting for a whole block. It lives in the source's own
// allocation, behind the record. Windows keeps fread, which does its text-mode translation.
struct ReadAhead {
    bool started;         // fd looked up (the allocation starts all zero)
    bool at_end;          // the descriptor reported the end: like the stream's, it stays
    bool failed;
    int fd;               // the stream's descriptor, or -1: it has none (read by fread)
    std::size_t next;
    std::size_t end;
    unsigned char bytes[1 << 16];
};
constexpr std::size_t read_ahead_offset = (sizeof(XML_FILE) + xml_read_slack + 15) / 16 * 16;
constexpr std::size_t allocation_bytes = read_ahead_offset + sizeof(ReadAhead);

ReadAhead& read_ahead_of(const XML_FILE* file) {
    return *reinterpret_cast<ReadAhead*>(
        const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(file)) + read_ahead_offset);
}

std::size_t read_from_descriptor(ReadAhead& ahead, unsigned char* into) {
    if (ahead.next == ahead.end) {
        if (ahead.at_end) return 0;
        ssize_t got;
        do {
            got = read(ahead.fd, ahead.bytes, sizeof ahead.bytes);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            ahead.at_end = true;
            ahead.failed = got < 0;  // a failed read is the end of input too, but reported
            return 0;
        }
        ahead.next = 0;
        ahead.end = static_cast<std::size_t>(got);
    }
    const std::size_t count = std::min<std::size_t>(xml_window_bytes, ahead.end - ahead.next);
    std::memcpy(into, ahead.bytes + ahead.next, count);
    ahead.next += count;
    return count;
}
#else
constexpr std::size_t allocation_bytes = sizeof(XML_FILE) + xml_read_slack;
#endif

// One block read of up to 128 bytes into the window.
std::size_t read_block(const XML_FILE* file, unsigned char* into) {
#ifndef _WIN32
    ReadAhead& ahead = read_ahead_of(file);
    if (!ahead.started) {
        ahead.started = true;
        ahead.fd = fileno(file->stream);
    }
    if (ahead.fd >= 0) return read_from_descriptor(ahead, into);
#endif
#if defined(__GLIBC__)
    return fread_unlocked(into, 1, xml_window_bytes, file->stream);
#else
    return std::fread(into, 1, xml_window_bytes, file->stream);
#endif
}

}  // namespace

bool XML_read_failed(const XML_FILE* file) {
    if (file == nullptr || file->stream == nullptr) return false;
#ifndef _WIN32
    if (read_ahead_of(file).failed) return true;
#endif
    return std::ferror(file->stream) != 0;
}

XML_FILE* XML_attach(std::FILE* stream) {
    xml_clear_token_flags();
    xml_line = 1;
    xml_next_line = 1;
    auto* file = static_cast<XML_FILE*>(xml_file_allocate(allocation_bytes));
    if (file == nullptr) {
        my_fclose(stream);
        return nullptr;
    }
    std::memset(static_cast<void*>(file), 0, allocation_bytes);
    file->stream = stream;
    file->pos = xml_pushback_room;
    file->limit = xml_pushback_room;
    ++xml_window_serial;
    return file;
}

void XML_release(XML_FILE* file) {
    xml_clear_token_flags();
    if (file == nullptr) return;
    if (file->stream != nullptr) my_fclose(file->stream);
    std::memset(static_cast<void*>(file), 0, sizeof *file);
    std::free(file);
}

void XML_fill(XML_FILE* file) {
    ++xml_window_serial;
    file->pos = xml_pushback_room;
    file->limit = xml_pushback_room;
    const std::size_t got = read_block(file, file->area + xml_pushback_room);
    file->limit += static_cast<int>(got);
    if (got < static_cast<std::size_t>(xml_window_bytes)) {
        std::memset(file->area + file->limit, 0,
                    static_cast<std::size_t>(xml_pushback_room + xml_window_bytes - file->limit));
    }
}

