// SPDX-License-Identifier: MIT
// Every way quarvel_list and quarvel_list_fd can fail, each with the code it must return: a
// write error for anything the output refuses, however it is handed over.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/api_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// A table of calls drives one parameterised test: each row makes one listing that has to fail and
// names the status it must give. The helpers open a lexer, over the short page or over a read
// function that fails, list it into an output the row picks, and close what they opened before
// they return the status. A helper whose own set-up fails returns 1 instead of a listing's status.
const char page[] = "<p>a page</p>";

quarvel_lexer* page_lexer() {
    quarvel_lexer* lexer = nullptr;
    // The terminating zero is left out: sizeof page is 14, the lexer gets 13 bytes. A failed open
    // gives null, which the callers pass on unchecked.
    return quarvel_open_memory(&lexer, page, sizeof page - 1) == QUARVEL_OK ? lexer : nullptr;
}

// An input that gives "<p>x" and then fails.
ptrdiff_t failing_read(void* context, unsigned char* into, size_t most) {
    int& calls = *static_cast<int*>(context);
    // The count lives in the caller's int, so the first call gives four bytes and the second
    // fails. A buffer too small for them fails at once.
    if (calls++ > 0 || most < 4) return -1;
    std::memcpy(into, "<p>x", 4);
    return 4;
}

// A null stream goes through as it is, being one of the cases. The stream stays the caller's to
// close.
int into_stream(std::FILE* out, unsigned layout = QUARVEL_TERSE) {
    quarvel_lexer* lexer = page_lexer();
    const int status = quarvel_list(lexer, out, layout, "page", nullptr);
    quarvel_close(lexer);
    return status;
}

int into_descriptor(int fd, unsigned layout = QUARVEL_TERSE) {
    quarvel_lexer* lexer = page_lexer();
    const int status = quarvel_list_fd(lexer, fd, layout, "page", nullptr);
    quarvel_close(lexer);
    return status;
}

// The same listing from an input that fails after its first bytes, messages kept quiet.
int failing_input(bool to_descriptor) {
    int calls = 0;
    quarvel_lexer* lexer = nullptr;
    if (quarvel_open_function(&lexer, failing_read, &calls) != QUARVEL_OK) return 1;
    std::FILE* out = temporary_stream();
    // fileno only borrows the descriptor: the stream still owns it, and fclose below closes it
    // once.
    const int status = to_descriptor ? quarvel_list_fd(lexer, fileno(out), QUARVEL_TERSE, "in", nullptr)
                                     : quarvel_list(lexer, out, QUARVEL_TERSE, "in", nullptr);
    std::fclose(out);
    quarvel_close(lexer);
    return status;
}

int with_stream(const char* path, const char* mode) {
    std::FILE* out = std::fopen(path, mode);
    if (out == nullptr) return 1;
    // The result of fclose is dropped, so an error that shows only when buffered bytes are flushed
    // must already be in this status.
    const int status = into_stream(out);
    std::fclose(out);
    return status;
}

#ifndef _WIN32
int with_descriptor(const char* path, int flags) {
    const int fd = open(path, flags);
    if (fd < 0) return 1;
    const int status = into_descriptor(fd);
    close(fd);
    return status;
}

// The number returned is free again, so it must be used before anything else opens a descriptor.
int closed_descriptor() {
    const int fd = open("/dev/null", O_WRONLY);
    close(fd);
    return fd;
}

// quarvel_list_fd onto an open descriptor when the process may open no other: the limit is
// lowered to the descriptors already open, for the one call.
int no_descriptor_left() {
    std::FILE* out = temporary_stream();
    // dup takes the lowest free number, so every number below it is open. With 0 to 3 open it
    // gives 4, and a limit of 4 then allows no new one.
    const int lowest_free = dup(fileno(out));
    close(lowest_free);
    rlimit old{};
    getrlimit(RLIMIT_NOFILE, &old);
    rlimit tight = old;
    // Only the soft limit drops; the hard one stays, so the old value can be put back without
    // privileges.
    tight.rlim_cur = static_cast<rlim_t>(lowest_free);
    int status = 1;
    if (setrlimit(RLIMIT_NOFILE, &tight) == 0) {
        status = into_descriptor(fileno(out));
        // Restored at once, as later tests in this process need descriptors.
        setrlimit(RLIMIT_NOFILE, &old);
    }
    std::fclose(out);
    return status;
}
#endif

struct ListFailure {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // A plain function pointer: the lambdas in the table convert to it because they capture
    // nothing.
    int (*call)();
    int want;
};

const ListFailure kFailures[] = {
    {"stream_null_lexer", [] { return quarvel_list(nullptr, stdout, QUARVEL_TERSE, "x", nullptr); },
     QUARVEL_ERROR_NULL_ARGUMENT},
    {"stream_null_output", [] { return into_stream(nullptr); }, QUARVEL_ERROR_NULL_ARGUMENT},
    {"stream_unknown_layout", [] { return into_stream(stdout, 4u); }, QUARVEL_ERROR_BAD_ARGUMENT},
    {"stream_read_only_file", [] { return with_stream(QUARVEL_TEST_DATA "/hello.html", "r"); },
     QUARVEL_ERROR_WRITE},
    {"stream_input_fails", [] { return failing_input(false); }, QUARVEL_ERROR_READ},
    {"fd_null_lexer", [] { return quarvel_list_fd(nullptr, 1, QUARVEL_TERSE, "x", nullptr); },
     QUARVEL_ERROR_NULL_ARGUMENT},
    {"fd_unknown_layout", [] { return into_descriptor(1, 4u); }, QUARVEL_ERROR_BAD_ARGUMENT},
    {"fd_negative", [] { return into_descriptor(-1); }, QUARVEL_ERROR_BAD_DESCRIPTOR},
    {"fd_input_fails", [] { return failing_input(true); }, QUARVEL_ERROR_READ},
#ifndef _WIN32
    {"stream_full_device", [] { return with_stream("/dev/full", "w"); }, QUARVEL_ERROR_WRITE},
    {"fd_read_only_file", [] { return with_descriptor(QUARVEL_TEST_DATA "/hello.html", O_RDONLY); },
     QUARVEL_ERROR_WRITE},
    {"fd_full_device", [] { return with_descriptor("/dev/full", O_WRONLY); }, QUARVEL_ERROR_WRITE},
    {"fd_closed", [] { return into_descriptor(closed_descriptor()); }, QUARVEL_ERROR_BAD_DESCRIPTOR},
    {"fd_no_descriptor_left", no_descriptor_left, QUARVEL_ERROR_WRITE},
#endif
};

class ListFailures : public ::testing::TestWithParam<ListFailure> {};
TEST_P(ListFailures, ReturnTheirCode) {
    // Called once and kept, so that the message printed explains the very code that was compared.
    const int got = GetParam().call();
    EXPECT_EQ(got, GetParam().want) << quarvel_error_message(got);
}
INSTANTIATE_TEST_SUITE_P(Table, ListFailures, ::testing::ValuesIn(kFailures),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
