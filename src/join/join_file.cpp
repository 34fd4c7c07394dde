// SPDX-License-Identifier: MIT
#include "join/join_file.h"

#include <cerrno>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "common/file_access.h"
#include "common/file_error.h"
#include "common/std_streams.h"
#include "join/join_output.h"
#include "join/joiner.h"
#include "join/replacing_output.h"

namespace {

// Large enough that the reads cost little, small enough that a block is still in the cache
// when its records are looked at (blocks of 1 MiB made the whole join a third slower).
constexpr std::size_t read_block_bytes = std::size_t{1} << 16;

bool is_dash(const char* name) { return std::strcmp(name, "-") == 0; }

// A listing is bytes, and so is the document: the standard streams must not translate
// line ends where the platform would.
void standard_streams_as_bytes() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace

JoinEnd join_stream(std::FILE* in, std::FILE* out, const char* input_name,
                    const char* output_name, std::FILE* messages) {
    std::unique_ptr<char[]> block(new char[read_block_bytes]);
    JoinOutput output(out);
    Joiner joiner(output, input_name, messages);
    bool read_failed = false;
    for (;;) {
        const std::size_t got = std::fread(block.get(), 1, read_block_bytes, in);
        joiner.feed(block.get(), got);
        if (output.failed()) break;
        if (got < read_block_bytes) {
            read_failed = std::ferror(in) != 0;
            break;
        }
    }
    // After a failed read the last line may be cut short; it is not taken for a record.
    if (!output.failed() && !read_failed) joiner.finish();
    joiner.report_unshown();
    output.flush();
    JoinEnd end;
    end.bad_lines = joiner.bad_lines();
    end.records = joiner.records();
    end.read_failed = read_failed;
    if (read_failed) std::fprintf(messages, "ERROR: could not read '%s'\n", input_name);
    end.write_failed = output.failed() || std::fflush(out) != 0;
    if (end.write_failed) std::fprintf(messages, "ERROR: could not write '%s'\n", output_name);
    return end;
}

namespace {

// Opens the output: standard output, a temporary beside an old file that the join is to
// replace, or the named file itself. Reports a failure and returns null.
std::FILE* open_output(const char* output_name, const char* input_name, std::FILE* in,
                       ReplacingOutput& replacing) {
    if (is_dash(output_name)) {
        if (!standard_stream_was_closed(1)) return stdout;
        report_file_error(stderr, "could not create", output_name, EBADF);
        return nullptr;
    }
    if (is_replaceable_file(output_name)) {
        if (create_replacing_output(output_name, replacing)) return replacing.stream;
        std::fprintf(stderr, "ERROR: could not create '%s': no temporary file could be made beside it: %s\n",
                     output_name, std::strerror(errno));
        return nullptr;
    }
    bool is_input = false;
    std::FILE* out = create_output_file(output_name, "wb", in, &is_input);
    if (out != nullptr) return out;
    const int error = errno;
    if (is_input) {
        std::fprintf(stderr, "ERROR: could not create '%s': it is the input '%s'\n", output_name,
                     input_name);
    } else {
        report_file_error(stderr, "could not create", output_name, error);
    }
    return nullptr;
}

// The temporary takes the old file's place only when the join is whole and found a record;
// a join of something that is no listing at all must not empty the old file.
bool finish_replacing(ReplacingOutput& replacing, const JoinEnd& end, bool closed,
                      const char* input_name, const char* output_name) {
    const bool whole = !end.read_failed && !end.write_failed && closed;
    if (!whole) {
        discard(replacing);
        return false;
    }
    if (end.records == 0) {
        discard(replacing);
        std::fprintf(stderr, "ERROR: no line of %s was a record; '%s' is left as it was\n",
                     input_name, output_name);
        return false;
    }
    if (put_in_place(replacing, output_name)) return true;
    std::fprintf(stderr, "ERROR: could not replace '%s'\n", output_name);
    return false;
}

}  // namespace

int join_file(const char* input_name, const char* output_name) {
    standard_streams_as_bytes();
    std::FILE* in = nullptr;
    if (is_dash(input_name)) {
        if (!standard_stream_was_closed(0)) in = stdin;
    } else {
        in = open_input_file(input_name, "rb");
    }
    if (in == nullptr) {
        report_file_error(stderr, "could not open", input_name, is_dash(input_name) ? EBADF : errno);
        return join_failed;
    }

    // A new file that would hold nothing but the join of something that is no listing at all
    // is removed again: the user is left with the folder as it was.
    // Only a name that surely nothing carries (a dangling link is something) counts as new.
    const bool output_is_new = !is_dash(output_name) && !name_exists(output_name) && errno == ENOENT;
    ReplacingOutput replacing;
    std::FILE* out = open_output(output_name, input_name, in, replacing);
    if (out == nullptr) {
        std::fclose(in);
        return join_failed;
    }

    const bool replaces_old_file = out == replacing.stream;
    const JoinEnd end = join_stream(in, out, input_name, output_name, stderr);
    // The input is closed first: on Windows a file that is open cannot be replaced.
    std::fclose(in);
    const bool closed = std::fclose(out) == 0;
    // After a failed write the close is expected to fail too; that was reported already.
    if (!closed && !end.write_failed) std::fprintf(stderr, "ERROR: could not close '%s'\n", output_name);
    const bool replaced =
        !replaces_old_file || finish_replacing(replacing, end, closed, input_name, output_name);
    if (output_is_new && end.records == 0 && end.bad_lines > 0 && std::remove(output_name) == 0) {
        std::fprintf(stderr, "ERROR: no line of %s was a record; '%s' was not made\n", input_name,
                     output_name);
    }
    return end.clean() && closed && replaced ? join_clean : join_failed;
}
