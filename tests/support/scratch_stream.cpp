// SPDX-License-Identifier: MIT
#include "support/scratch_stream.h"

#ifdef _WIN32
#include <process.h>
#endif

std::FILE* temporary_stream() {
#ifdef _WIN32
    // The C runtime's tmpfile() fails now and then when several test processes run at once
    // (and needs a writable drive root on Windows proper), so each process names its own
    // files in the working folder; mode 'D' deletes each one when it is closed.
    static unsigned count = 0;
    char name[64];
    std::snprintf(name, sizeof name, "scratch_%d_%u.tmp", _getpid(), count++);
    return std::fopen(name, "w+bD");
#else
    return std::tmpfile();
#endif
}

std::string slurp(std::FILE* stream) {
    std::rewind(stream);
    std::string out;
    char buf[4096];
    for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, stream)) > 0;) out.append(buf, got);
    return out;
}
