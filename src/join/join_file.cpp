#include "join/join_file.h"

#include <cstring>
#include <memory>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "common/file_access.h"
#include "common/std_streams.h"
#include "join/join_output.h"
#include "join/joiner.h"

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
    output.flush();
    JoinEnd end;
    end.bad_lines = joiner.bad_lines();
    end.read_failed = read_failed;
    if (read_failed) std::fprintf(messages, "ERROR: could not read '%s'\n", input_name);
    end.write_failed = output.failed() || std::fflush(out) != 0;
    if (end.write_failed) std::fprintf(messages, "ERROR: could not write '%s'\n", output_name);
    return end;
}

int join_file(const char* input_name, const char* output_name) {
    standard_streams_as_bytes();
    std::FILE* in = nullptr;
    if (is_dash(input_name)) {
        if (!standard_stream_was_closed(0)) in = stdin;
    } else {
        in = open_input_file(input_name, "rb");
    }
    if (in == nullptr) {
        std::fprintf(stderr, "ERROR: could not open '%s'\n", input_name);
        return join_failed;
    }

    std::FILE* out = nullptr;
    bool is_input = false;
    if (is_dash(output_name)) {
        if (!standard_stream_was_closed(1)) out = stdout;
    } else {
        out = create_output_file(output_name, "wb", in, &is_input);
    }
    if (out == nullptr) {
        if (is_input) {
            std::fprintf(stderr, "ERROR: could not create '%s': it is the input '%s'\n", output_name,
                         input_name);
        } else {
            std::fprintf(stderr, "ERROR: could not create '%s'\n", output_name);
        }
        std::fclose(in);
        return join_failed;
    }

    const JoinEnd end = join_stream(in, out, input_name, output_name, stderr);
    std::fclose(in);
    bool closed = std::fclose(out) == 0;
    // After a failed write the close is expected to fail too; that was reported already.
    if (!closed && !end.write_failed) std::fprintf(stderr, "ERROR: could not close '%s'\n", output_name);
    return end.clean() && closed ? join_clean : join_failed;
}
