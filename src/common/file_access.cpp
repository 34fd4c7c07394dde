// SPDX-License-Identifier: MIT
#include "common/file_access.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "common/stream_fd.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <climits>
#include <cstdlib>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// Whether `name` is the file open behind `stream`: the same volume and the same file index.
// A file that is open cannot be deleted here, so this is what tells an output name that
// would empty the input from an old file that is merely in use elsewhere.
bool same_handle_file(HANDLE one, HANDLE other) {
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    return one != INVALID_HANDLE_VALUE && other != INVALID_HANDLE_VALUE &&
           GetFileType(one) == FILE_TYPE_DISK && GetFileInformationByHandle(one, &a) &&
           GetFileInformationByHandle(other, &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

HANDLE handle_of(std::FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(stream_fd(stream))); }
#else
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

// Whether an old output of this name is something to replace: a regular file, or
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

bool is_directory(std::FILE* stream) {
    struct stat st {};
    return fstat(stream_fd(stream), &st) == 0 && S_ISDIR(st.st_mode);
}
#endif

bool same_file(const char* name, std::FILE* stream) {
    return stream != nullptr && names_open_file(name, stream_fd(stream));
}

}  // namespace

bool names_open_file(const char* name, int fd) {
#ifdef _WIN32
    const HANDLE named = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    const bool same = fd >= 0 && same_handle_file(named, reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
    CloseHandle(named);
    return same;
#else
    struct stat a {}, b {};
    return fd >= 0 && stat(name, &a) == 0 && fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
#endif
}

std::FILE* open_input_file(const char* name, const char* mode) {
    std::FILE* in = std::fopen(name, mode);
#ifndef _WIN32
    if (in != nullptr && is_directory(in)) {
        std::fclose(in);
        errno = EISDIR;  // the reason a caller reports
        return nullptr;
    }
#endif
    return in;
}

std::FILE* create_output_file(const char* name, const char* mode, std::FILE* input,
                              bool* is_input) {
#ifdef _WIN32
    const bool deleted = std::remove(name) == 0;  // removes files only, and none that is open
#else
    const bool deleted = replaceable(name) && std::remove(name) == 0;
#endif
    const bool refused = !deleted && same_file(name, input);
    if (is_input != nullptr) *is_input = refused;
    if (refused) return nullptr;
    return std::fopen(name, mode);
}

bool name_exists(const char* name) {
#ifdef _WIN32
    struct _stat64 st {};
    return _stat64(name, &st) == 0;
#else
    struct stat st {};
    return lstat(name, &st) == 0;
#endif
}

bool is_replaceable_file(const char* name) {
#ifdef _WIN32
    // Asked of an open handle, so that devices such as NUL or CON and pipes are told apart
    // from files on a disk, whatever their names.
    const HANDLE file = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool is_file = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(file);
    return is_file;
#else
    return replaceable(name);
#endif
}

bool same_regular_file(std::FILE* a, std::FILE* b) {
#ifdef _WIN32
    return a != nullptr && b != nullptr && same_handle_file(handle_of(a), handle_of(b));
#else
    struct stat sa {}, sb {};
    return a != nullptr && b != nullptr && fstat(stream_fd(a), &sa) == 0 &&
           fstat(stream_fd(b), &sb) == 0 && S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
#endif
}
