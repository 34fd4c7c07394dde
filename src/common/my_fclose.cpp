// SPDX-License-Identifier: MIT
#include "common/my_fclose.h"

#include <cinttypes>
#include <cstdint>

#include "common/settings.h"
#include "common/stream_fd.h"

int my_fclose(std::FILE* stream) {
    if (stream == nullptr) return 0;
    if (debug_level != 0) {
        // A pointer-sized integer: a long is narrower than a pointer on 64-bit Windows.
        std::printf("my_fclose(%08" PRIXPTR ") h=%d\n", reinterpret_cast<std::uintptr_t>(stream),
                    stream_fd(stream));
    }
    return std::fclose(stream);
}
