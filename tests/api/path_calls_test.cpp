// SPDX-License-Identifier: MIT
// The calls by file name and the errno they keep: quarvel_open_path, quarvel_list_path and
// quarvel_errno, over real files, folders, hard links and descriptors open the wrong way.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "api/api_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of the test's own, removed with what it holds at the end.
class Folder {
public:
    Folder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/quarvel-paths-XXXXXX";
        path_ = mkdtemp(&pattern[0]) != nullptr ? pattern : std::string();
    }
    ~Folder() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    std::string file(const std::string& name, const std::string& bytes) const {
        const std::string path = path_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// What a lexer's input gives up to its end: QUARVEL_END or the error in its place.
int read_to_end(quarvel_lexer* lexer) {
    quarvel_token token;
    int status;
    while ((status = quarvel_next(lexer, &token)) == QUARVEL_TOKEN) {
    }
    return status;
}

// The threads of this process, as the kernel counts them.
int thread_count() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "Threads:") {
            int count = 0;
            status >> count;
            return count;
        }
    }
    return 0;
}

// ---- quarvel_errno ----

TEST(Errno, AFolderReadAsADescriptorIsEISDIR) {
    const int fd = open(".", O_RDONLY);
    ASSERT_GE(fd, 0);
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_fd(&lexer, fd), QUARVEL_OK);
    EXPECT_EQ(quarvel_errno(lexer), 0) << "nothing failed yet";
    EXPECT_EQ(read_to_end(lexer), QUARVEL_ERROR_READ);
    EXPECT_EQ(quarvel_errno(lexer), EISDIR);
    quarvel_close(lexer);
    close(fd);
}

TEST(Errno, AWriteOnlyDescriptorIsEBADF) {
    Folder folder;
    const int fd = open(folder.file("w.html", "<p>").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_fd(&lexer, fd), QUARVEL_OK);
    EXPECT_EQ(read_to_end(lexer), QUARVEL_ERROR_READ);
    EXPECT_EQ(quarvel_errno(lexer), EBADF);
    quarvel_close(lexer);
    close(fd);
}

TEST(Errno, AReadFunctionsOwnErrnoOrNone) {
    struct Case {
        int set;
    } cases[] = {{EPIPE}, {0}};
    for (const Case& c : cases) {
        quarvel_lexer* lexer = nullptr;
        ASSERT_EQ(quarvel_open_function(
                      &lexer,
                      [](void* context, unsigned char*, std::size_t) -> std::ptrdiff_t {
                          const int set = *static_cast<const int*>(context);
                          if (set != 0) errno = set;
                          return -1;
                      },
                      const_cast<int*>(&c.set)),
                  QUARVEL_OK);
        errno = ENOENT;  // stale: must not be taken for the function's
        EXPECT_EQ(read_to_end(lexer), QUARVEL_ERROR_READ);
        EXPECT_EQ(quarvel_errno(lexer), c.set);
        quarvel_close(lexer);
    }
}

// quarvel_errno tells the failure that came last: a listing's output that could not be made,
// then a read that fails.
TEST(Errno, AReadFailingAfterAFailedOutputGivesTheReadsErrno) {
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_function(
                  &lexer,
                  [](void*, unsigned char*, std::size_t) -> std::ptrdiff_t {
                      errno = EPIPE;
                      return -1;
                  },
                  nullptr),
              QUARVEL_OK);
    EXPECT_EQ(quarvel_list_path(lexer, "/nonexistent-folder/out.list", QUARVEL_TERSE, "x", nullptr),
              QUARVEL_ERROR_OPEN);
    EXPECT_EQ(quarvel_errno(lexer), ENOENT);
    EXPECT_EQ(read_to_end(lexer), QUARVEL_ERROR_READ);
    EXPECT_EQ(quarvel_errno(lexer), EPIPE);
    quarvel_close(lexer);
}

TEST(Errno, AListingsFailedWriteGivesItsErrno) {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full here";
    const std::string input(300000, 'x');  // past the sink's first block
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_memory(&lexer, input.data(), input.size()), QUARVEL_OK);
    EXPECT_EQ(quarvel_list_fd(lexer, full, QUARVEL_TERSE, "x", nullptr), QUARVEL_ERROR_WRITE);
    EXPECT_EQ(quarvel_errno(lexer), ENOSPC);
    quarvel_close(lexer);
    close(full);
}

// ---- quarvel_open_path ----

TEST(OpenPath, AMissingFileOrAFolderIsRefusedWithErrno) {
    Folder folder;
    const struct {
        std::string path;
        int errno_wanted;
    } cases[] = {{folder.path() + "/missing.html", ENOENT}, {folder.path(), EISDIR}};
    for (const auto& c : cases) {
        quarvel_lexer* lexer = reinterpret_cast<quarvel_lexer*>(&folder);  // stale
        errno = 0;
        EXPECT_EQ(quarvel_open_path(&lexer, c.path.c_str()), QUARVEL_ERROR_OPEN) << c.path;
        EXPECT_EQ(errno, c.errno_wanted) << c.path;
        EXPECT_EQ(lexer, nullptr);
    }
}

TEST(OpenPath, ALargeFileIsReadAheadByASecondThread) {
    Folder folder;
    // 6 MB of "<p id=N>x</p>" lines: four tokens a line (the tag, x, the end tag, the line feed).
    std::string page;
    int lines = 0;
    while (page.size() < 6000000) page += "<p id=" + std::to_string(++lines) + ">x</p>\n";
    const std::string path = folder.file("big.html", page);
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_path(&lexer, path.c_str()), QUARVEL_OK);
    const int before = thread_count();
    quarvel_token token;
    long tokens = 0;
    std::size_t bytes = 0;
    int most_threads = before;
    while (quarvel_next(lexer, &token) == QUARVEL_TOKEN) {
        if (++tokens % 50000 == 0) most_threads = std::max(most_threads, thread_count());
        bytes += token.length;
        if (tokens == 5) {
            EXPECT_STREQ(token.bytes, "<p id=2>");
        }
    }
    EXPECT_EQ(tokens, 4L * lines);
    EXPECT_EQ(bytes, page.size());
    quarvel_close(lexer);
    // Counted against the threads after the close, for a sanitizer may start one of its own
    // meanwhile.
    const int after = thread_count();
    EXPECT_GE(after, before);
    EXPECT_EQ(most_threads, after + 1) << "the read-ahead thread, as for quarvel_open_fd, ended at the close";
}

// ---- quarvel_list_path ----

TEST(ListPath, AnOldFileIsMadeAnewAndItsOtherNameKeepsItsBytes) {
    Folder folder;
    const std::string out = folder.file("out.txt", "old bytes\n");
    const std::string other = folder.path() + "/other.txt";
    ASSERT_EQ(link(out.c_str(), other.c_str()), 0);
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_memory(&lexer, "<p>a\n", 5), QUARVEL_OK);
    EXPECT_EQ(quarvel_list_path(lexer, out.c_str(), QUARVEL_TERSE, "in", nullptr), QUARVEL_OK);
    quarvel_close(lexer);
    EXPECT_EQ(read_file(out), "1000:<p>\n2001:a\n");
    EXPECT_EQ(read_file(other), "old bytes\n");
}

TEST(ListPath, ItsOwnInputIsRefusedUnderAnyNameAndStaysWhole) {
    Folder folder;
    const std::string input = folder.file("in.html", "<p>a</p>\n");
    const std::string other = folder.path() + "/same.html";
    ASSERT_EQ(link(input.c_str(), other.c_str()), 0);
    for (const std::string& name : {input, other}) {
        quarvel_lexer* lexer = nullptr;
        ASSERT_EQ(quarvel_open_path(&lexer, input.c_str()), QUARVEL_OK);
        EXPECT_EQ(quarvel_list_path(lexer, name.c_str(), QUARVEL_TERSE, "in", nullptr), QUARVEL_ERROR_BAD_ARGUMENT);
        quarvel_close(lexer);
        EXPECT_EQ(read_file(input), "<p>a</p>\n") << name;
        EXPECT_EQ(read_file(other), "<p>a</p>\n") << name;
    }
    // Over a stream of the caller's, the same.
    std::FILE* stream = std::fopen(input.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_stream(&lexer, stream), QUARVEL_OK);
    EXPECT_EQ(quarvel_list_path(lexer, other.c_str(), QUARVEL_TERSE, "in", nullptr), QUARVEL_ERROR_BAD_ARGUMENT);
    quarvel_close(lexer);
    std::fclose(stream);
    EXPECT_EQ(read_file(input), "<p>a</p>\n");
}

TEST(ListPath, AFileThatCannotBeMadeIsAnOpenErrorWithErrno) {
    Folder folder;
    quarvel_lexer* lexer = nullptr;
    ASSERT_EQ(quarvel_open_memory(&lexer, "<p>", 3), QUARVEL_OK);
    const std::string path = folder.path() + "/no/such/folder/out.txt";
    EXPECT_EQ(quarvel_list_path(lexer, path.c_str(), QUARVEL_TERSE, "in", nullptr), QUARVEL_ERROR_OPEN);
    EXPECT_EQ(quarvel_errno(lexer), ENOENT);
    // Nothing was read: the listing comes whole into a file that can be made.
    const std::string out = folder.path() + "/out.txt";
    EXPECT_EQ(quarvel_list_path(lexer, out.c_str(), QUARVEL_TERSE, "in", nullptr), QUARVEL_OK);
    EXPECT_EQ(quarvel_errno(lexer), 0);
    quarvel_close(lexer);
    EXPECT_EQ(read_file(out), "1000:<p>\n");
}

}  // namespace
#endif
