// Streams over strings that remember why a write failed.
#include "output_stream.h"

#include <sys/types.h>

#include <cerrno>
#include <new>

namespace {

// Appends all `size` bytes to the sink's string; the count, or -1 with sink.error set.
ssize_t write_sink(void* cookie, const char* bytes, size_t size) {
    Sink& sink = *static_cast<Sink*>(cookie);
    if (sink.error != 0) {
        errno = sink.error;
        return -1;
    }
    try {
        sink.memory->append(bytes, size);
    } catch (const std::bad_alloc&) {
        sink.error = errno = ENOMEM;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

}  // namespace

#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
namespace {
int write_sink_bsd(void* cookie, const char* bytes, int size) {
    return static_cast<int>(write_sink(cookie, bytes, static_cast<size_t>(size)));
}
}  // namespace

std::FILE* open_sink_stream(Sink& sink) {
    return funopen(&sink, nullptr, write_sink_bsd, nullptr, nullptr);
}
#else
std::FILE* open_sink_stream(Sink& sink) {
    cookie_io_functions_t functions = {nullptr, write_sink, nullptr, nullptr};
    // Buffered: an unbuffered cookie stream of the GNU C library reports a failed write as
    // written (only ferror tells), a buffered one gives the short count or a failed flush.
    return fopencookie(&sink, "w", functions);
}
#endif
