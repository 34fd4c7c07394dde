#include "join/join_files.h"

#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
bool is_under_proc(const char* path) {
    return std::strncmp(path, "/proc/", 6) == 0 || std::strcmp(path, "/proc") == 0;
}

// The folder that holds `name`, as an absolute path without links, or "" if it has none.
std::string real_folder_of(const char* name) {
    std::string folder(name);
    const auto slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    char resolved[PATH_MAX];
    return realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// Whether an old output of this name is something a join replaces: a regular file, or a
// link other than the ones into /proc that stand for this process's own streams.
bool replaceable(const char* name) {
    struct stat st {};
    if (lstat(name, &st) != 0) return false;
    if (S_ISREG(st.st_mode)) return true;
    if (!S_ISLNK(st.st_mode)) return false;
    char target[PATH_MAX];
    const ssize_t length = readlink(name, target, sizeof target - 1);
    if (length < 0) return false;
    target[length] = 0;
    return !is_under_proc(target) && !is_under_proc(real_folder_of(name).c_str());
}

bool same_file(const char* name, std::FILE* stream) {
    struct stat a {}, b {};
    return stream != nullptr && stat(name, &a) == 0 && fstat(fileno(stream), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool is_folder(std::FILE* stream) {
    struct stat st {};
    return fstat(fileno(stream), &st) == 0 && S_ISDIR(st.st_mode);
}
#endif

}  // namespace

std::FILE* open_listing(const char* name) {
    std::FILE* in = std::fopen(name, "rb");
#ifndef _WIN32
    if (in != nullptr && is_folder(in)) {
        std::fclose(in);
        return nullptr;
    }
#endif
    return in;
}

std::FILE* create_document(const char* name, std::FILE* input) {
#ifdef _WIN32
    (void)input;
    std::remove(name);  // removes files only
#else
    const bool deleted = replaceable(name) && std::remove(name) == 0;
    if (!deleted && same_file(name, input)) return nullptr;
#endif
    return std::fopen(name, "wb");
}

void standard_streams_as_bytes() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}
