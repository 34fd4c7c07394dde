#include "listing/file_access.h"

#include <cstring>
#include <string>

#include "common/my_fclose.h"
#include "common/stream_fd.h"

#ifndef _WIN32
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

// Whether an old output of this name is something the listing replaces: a regular file, or
// a link other than the ones into /proc that stand for this process's own streams.
bool replaceable(const char* name) {
    struct stat st {};
    if (lstat(name, &st) != 0) return false;
    if (S_ISREG(st.st_mode)) return true;
    if (!S_ISLNK(st.st_mode)) return false;
    char target[PATH_MAX];
    const ssize_t len = readlink(name, target, sizeof target - 1);
    if (len < 0) return false;
    target[len] = 0;
    return !is_under_proc(target) && !is_under_proc(real_folder_of(name).c_str());
}

bool same_file(const char* name, std::FILE* stream) {
    struct stat a {}, b {};
    return stream != nullptr && stat(name, &a) == 0 && fstat(stream_fd(stream), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool is_directory(std::FILE* stream) {
    struct stat st {};
    return fstat(stream_fd(stream), &st) == 0 && S_ISDIR(st.st_mode);
}
#endif

}  // namespace

std::FILE* open_input(const char* name) {
    std::FILE* in = std::fopen(name, "r");
#ifndef _WIN32
    if (in != nullptr && is_directory(in)) {
        my_fclose(in);
        return nullptr;
    }
#endif
    return in;
}

std::FILE* create_output(const char* name, std::FILE* input) {
#ifdef _WIN32
    (void)input;
    std::remove(name);  // removes files only
#else
    const bool deleted = replaceable(name) && std::remove(name) == 0;
    if (!deleted && same_file(name, input)) return nullptr;
#endif
    return std::fopen(name, "w");
}

bool same_regular_file(std::FILE* a, std::FILE* b) {
#ifdef _WIN32
    (void)a;
    (void)b;
    return false;
#else
    struct stat sa {}, sb {};
    return a != nullptr && b != nullptr && fstat(stream_fd(a), &sa) == 0 &&
           fstat(stream_fd(b), &sb) == 0 && S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
#endif
}
