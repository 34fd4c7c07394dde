// Input descriptors: the check that the lexers and the listings share, so that both fail alike.
#include "input_file.h"

#include <sys/stat.h>

#include <cerrno>

int check_input_descriptor(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0) return EBADF;
    return S_ISDIR(status.st_mode) ? EISDIR : 0;
}
