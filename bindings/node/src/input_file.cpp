// Input files: the checks that the lexers and the listings share, so that both fail alike.
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int open_input_path(const std::string& path, const char*& syscall) {
    syscall = "open";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        close(fd);
        syscall = "read";
        errno = EISDIR;
        return -1;
    }
    return fd;
}

int check_input_descriptor(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0) return EBADF;
    return S_ISDIR(status.st_mode) ? EISDIR : 0;
}
