// SPDX-License-Identifier: MIT
#include "join/replacing_output.h"

#include <cerrno>
#include <cstring>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <climits>
#include <csignal>
#include <cstdlib>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Temporaries start with a dot, out of the way of listings of the folder, and say whose
// they are should one be left behind by a join that was killed.
constexpr char temporary_start[] = ".quarvel-join-";

bool is_separator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';  // "C:name" lies in the current folder of C:
#else
    return c == '/';
#endif
}

// The folder part of `name` with its last separator ("" for a name in the current folder),
// so that the temporary lies on the same file system and the rename cannot cross one.
std::string folder_of(const char* name) {
    std::size_t end = std::strlen(name);
    while (end > 0 && !is_separator(name[end - 1])) --end;
    return std::string(name, end);
}

#ifndef _WIN32
// The temporary of a join that a signal ends is removed, so that an interrupted join leaves
// the folder as it found it. Empty while there is no temporary.
char pending_temporary[PATH_MAX];

void remove_and_end(int signal_number) {
    if (pending_temporary[0] != 0) unlink(pending_temporary);
    raise(signal_number);  // with its default action again (SA_RESETHAND): the run ends as asked
}

// For the signals that would end the program, unless they are ignored or caught already;
// SIGXFSZ is the one a file size limit sends.
void remove_on_signals(const std::string& path) {
    if (path.size() >= sizeof pending_temporary) return;
    std::memcpy(pending_temporary, path.c_str(), path.size() + 1);
    for (const int signal_number : {SIGHUP, SIGINT, SIGTERM, SIGXFSZ}) {
        struct sigaction old {};
        if (sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = remove_and_end;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

void forget_temporary() { pending_temporary[0] = 0; }

// The old file's owner and mode on the temporary. The owner goes first, since a change of
// owner may clear the set-user-ID and set-group-ID bits. Where the owner cannot be given,
// the group may still be; where neither can, the file stays the user's own.
void take_owner_and_mode(const char* name, int fd) {
    struct stat old {};
    mode_t mode;
    if (stat(name, &old) == 0) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
            const int group_only = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
            static_cast<void>(group_only);
        }
        mode = old.st_mode & 07777;
    } else {
        // A link that leads nowhere: the mode a new file gets.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // Failing this leaves the temporary at 0600, readable by nobody else: the safe side.
    const int changed = fchmod(fd, mode);
    static_cast<void>(changed);
}
#endif

}  // namespace

bool create_replacing_output(const char* name, ReplacingOutput& output) {
    const std::string folder = folder_of(name);
#ifdef _WIN32
    // No mkstemp here: names from the process number and a counter, each created only if new.
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const std::string path = folder + temporary_start + std::to_string(GetCurrentProcessId()) +
                                 "-" + std::to_string(attempt);
        const int fd = _open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                             _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        std::FILE* stream = _fdopen(fd, "wb");
        if (stream == nullptr) {
            _close(fd);
            std::remove(path.c_str());
            return false;
        }
        output.stream = stream;
        output.temporary = path;
        return true;
    }
    return false;
#else
    std::string pattern = folder + temporary_start + "XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back(0);
    const int fd = mkstemp(path.data());
    if (fd < 0) return false;
    take_owner_and_mode(name, fd);
    std::FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        close(fd);
        unlink(path.data());
        return false;
    }
    output.stream = stream;
    output.temporary = path.data();
    remove_on_signals(output.temporary);
    return true;
#endif
}

bool put_in_place(ReplacingOutput& output, const char* name) {
#ifdef _WIN32
    const bool moved = MoveFileExA(output.temporary.c_str(), name, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    const bool moved = std::rename(output.temporary.c_str(), name) == 0;
#endif
    if (!moved) std::remove(output.temporary.c_str());
#ifndef _WIN32
    forget_temporary();
#endif
    output.stream = nullptr;
    return moved;
}

void discard(ReplacingOutput& output) {
    std::remove(output.temporary.c_str());
#ifndef _WIN32
    forget_temporary();
#endif
    output.stream = nullptr;
}
