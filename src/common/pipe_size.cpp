// SPDX-License-Identifier: MIT
#include "common/pipe_size.h"

#if defined(__linux__)
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#endif

void widen_pipe(std::FILE* stream) {
#if defined(__linux__) && defined(F_SETPIPE_SZ)
    const int fd = fileno(stream);
    struct stat status;
    // A stream without a descriptor gives -1, and regular files and terminals fail the FIFO test,
    // so all of them return unchanged.
    if (fd < 0 || fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return;
    (void)fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#else
    (void)stream;
#endif
}
