// SPDX-License-Identifier: MIT
#include "common/std_streams.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
bool closed_at_start[3] = {false, false, false};
}

void guard_standard_streams() {
#ifndef _WIN32
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free number, which is this one, since the lower ones are taken.
        const int got = open("/dev/null", O_RDWR);
        if (got == fd) closed_at_start[fd] = true;
        else if (got >= 0) close(got);
    }
#endif
}

bool standard_stream_was_closed(int fd) {
    return fd >= 0 && fd < 3 && closed_at_start[fd];
}
