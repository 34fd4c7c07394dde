// The addon's lexers and their batches.
//
// JS pays per call into the addon, so tokens cross in batches: nextBatch fills one new
// Buffer with up to 2048 tokens,
//
//     [count: u32, 0: u32]
//     [line, offset, column: f64] * count
//     [start, length | kind << 16 | flags << 20: u32] * count
//     [the tokens' bytes, one after another]
//
// and JS makes its token objects over it, each a view into the batch. Each batch is new, so a
// token's bytes stay valid and unchanged while later batches are read.
#include "lexer_object.h"

#include <unistd.h>

#include <quarvel/quarvel.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "input_file.h"
#include "napi_helpers.h"

namespace {

constexpr size_t batch_tokens = 2048;        // the most tokens of one batch
constexpr size_t batch_bytes = 48 * 1024;    // a batch stops taking tokens past these bytes
constexpr size_t spans_per_call = 256;       // the most spans one call of the library fills
// Room for the bytes of a batch: a call is asked for no more tokens than the room left can
// hold at their longest, and past batch_bytes the room left still holds 16 of them.
constexpr size_t bytes_room = batch_bytes + 16 * QUARVEL_TOKEN_MAX;

struct LexerBox {
    quarvel_lexer* lexer = nullptr;
    napi_ref source = nullptr;       // the caller's Buffer of a bytes source
    const void* source_data = nullptr;
    size_t source_length = 0;
    std::string path;                // for errors ("" for a Buffer or push source)
    // The batch being filled: per token its line, offset and column, its start and its length,
    // kind and flags, then the bytes; the most a batch can hold, made at the first batch and
    // left uninitialised (a lexer of a small file touches only what it fills), and freed with
    // the lexer: the box itself lives on until the collector's finalizer runs, which Node
    // does only when the event loop turns.
    std::unique_ptr<quarvel_span[]> spans;
    std::unique_ptr<double[]> positions;
    std::unique_ptr<uint32_t[]> cuts;
    std::unique_ptr<char[]> bytes;

    void make_batch_room() {
        if (spans != nullptr) return;
        spans.reset(new quarvel_span[spans_per_call]);
        positions.reset(new double[3 * batch_tokens]);
        cuts.reset(new uint32_t[2 * batch_tokens]);
        bytes.reset(new char[bytes_room]);
    }
};

// Copies the n bytes at `from` to `to`: most tokens are short, and a call of memcpy costs more
// than they do, so up to 16 bytes go as two overlapping words, reading no byte past the n.
inline void copy_token(char* to, const char* from, size_t n) {
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else {
        for (size_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

// Frees the lexer and what it owns; the box stays, closed and small, until its JS object goes.
void close_box(napi_env env, LexerBox& box) {
    quarvel_close(box.lexer);
    box.lexer = nullptr;
    box.spans.reset();
    box.positions.reset();
    box.cuts.reset();
    box.bytes.reset();
    if (box.source != nullptr && env != nullptr) napi_delete_reference(env, box.source);
    box.source = nullptr;
}

void finalize_box(napi_env env, void* data, void*) {
    auto* box = static_cast<LexerBox*>(data);
    close_box(env, *box);
    delete box;
}

const napi_type_tag lexer_tag = {0x6c1e0f3a9d2b4c57ULL, 0x8e4f2a61b3c9d705ULL};

// A new JS object that owns `box`, or null with an exception pending.
napi_value wrap_box(napi_env env, LexerBox* box) {
    napi_value object = nullptr;
    if (napi_create_object(env, &object) != napi_ok || napi_type_tag_object(env, object, &lexer_tag) != napi_ok ||
        napi_wrap(env, object, box, finalize_box, nullptr, nullptr) != napi_ok) {
        close_box(env, *box);
        delete box;
        return nullptr;
    }
    return object;
}

// The box of a lexer object, or null with a TypeError thrown.
LexerBox* unwrap_box(napi_env env, napi_value object) {
    bool ours = false;
    void* box = nullptr;
    if (napi_check_object_type_tag(env, object, &lexer_tag, &ours) != napi_ok || !ours ||
        napi_unwrap(env, object, &box) != napi_ok) {
        throw_type_error(env, "not a quarvel lexer");
        return nullptr;
    }
    return static_cast<LexerBox*>(box);
}

// The arguments of a call whose first is a lexer object, and that lexer's box; null with a
// TypeError thrown when the first argument is not one.
LexerBox* lexer_argument(napi_env env, napi_callback_info info, Arguments& args) {
    if (!get_arguments(env, info, args)) return nullptr;
    return unwrap_box(env, args.values[0]);
}

// The JS object of a box just opened with `status`: on a failed open, the box freed and the
// library's error thrown (naming the box's path, if any).
napi_value wrap_opened(napi_env env, LexerBox* box, int status) {
    if (status == QUARVEL_OK) return wrap_box(env, box);
    const std::string path = box->path;
    close_box(env, *box);
    delete box;
    return throw_error(env, library_error(env, status, path));
}

napi_value open_path(napi_env env, napi_callback_info info) {
    Arguments args;
    std::string path;
    if (!get_arguments(env, info, args) || !get_string(env, args.values[0], path, "the path must be a string"))
        return nullptr;
    auto* box = new LexerBox;
    box->path = path;
    const int status = quarvel_open_path(&box->lexer, path.c_str());
    if (status == QUARVEL_ERROR_OPEN) {
        // A folder opens, but reading it fails: its error is that of the read.
        const int error_number = errno;
        delete box;
        return throw_error(env, system_error(env, error_number, error_number == EISDIR ? "read" : "open", path));
    }
    return wrap_opened(env, box, status);
}

// A lexer over `fd` whose offsets count from where the descriptor stands when it can tell (a
// file read some way in already); from 0 when it cannot (a pipe, a terminal).
int open_fd_from_its_position(quarvel_lexer** lexer, int fd) {
    const int opened = quarvel_open_fd(lexer, fd);
    const off_t position = lseek(fd, 0, SEEK_CUR);
    if (opened != QUARVEL_OK || position <= 0) return opened;
    return quarvel_set_offset_base(*lexer, position);
}

// openFd(fd): a lexer over the caller's open descriptor, read from where it stands and left
// open.
napi_value open_descriptor(napi_env env, napi_callback_info info) {
    Arguments args;
    int32_t fd = -1;
    if (!get_arguments(env, info, args) || napi_get_value_int32(env, args.values[0], &fd) != napi_ok || fd < 0)
        return throw_type_error(env, "the descriptor must be a number of 0 or more");
    const int failure = check_input_descriptor(fd);
    if (failure != 0) return throw_error(env, system_error(env, failure, "read", ""));
    auto* box = new LexerBox;
    return wrap_opened(env, box, open_fd_from_its_position(&box->lexer, fd));
}

napi_value open_bytes(napi_env env, napi_callback_info info) {
    Arguments args;
    const uint8_t* data = nullptr;
    size_t length = 0;
    if (!get_arguments(env, info, args)) return nullptr;
    if (!get_bytes(env, args.values[0], data, length))
        return throw_type_error(env, "the source must be a Buffer or Uint8Array");
    auto* box = new LexerBox;
    napi_create_reference(env, args.values[0], 1, &box->source);
    box->source_data = data;
    box->source_length = length;
    return wrap_opened(env, box, quarvel_open_memory(&box->lexer, length ? data : nullptr, length));
}

napi_value open_push(napi_env env, napi_callback_info) {
    auto* box = new LexerBox;
    return wrap_opened(env, box, quarvel_open_push(&box->lexer));
}

// Whether the caller's Buffer under a bytes lexer still holds the bytes the lexer reads: a
// buffer detached or shrunk since would have the lexer read freed memory.
bool source_in_place(napi_env env, const LexerBox& box) {
    if (box.source == nullptr) return true;
    napi_value value = nullptr;
    const uint8_t* data = nullptr;
    size_t length = 0;
    return napi_get_reference_value(env, box.source, &value) == napi_ok &&
           get_bytes(env, value, data, length) && data == box.source_data && length >= box.source_length;
}

// The first `count` tokens gathered in the box, `size` bytes of them, as a new Buffer of the
// layout above (made uninitialised: every byte of it is written here).
napi_value make_batch(napi_env env, LexerBox& box, size_t count, size_t size) {
    void* data = nullptr;
    napi_value buffer = nullptr;
    if (napi_create_buffer(env, 8 + count * 32 + size, &data, &buffer) != napi_ok) return nullptr;
    auto* bytes = static_cast<unsigned char*>(data);
    const uint32_t head[2] = {static_cast<uint32_t>(count), 0};
    std::memcpy(bytes, head, sizeof head);
    std::memcpy(bytes + 8, box.positions.get(), count * 24);
    std::memcpy(bytes + 8 + count * 24, box.cuts.get(), count * 8);
    if (size > 0) std::memcpy(bytes + 8 + count * 32, box.bytes.get(), size);
    return buffer;
}

napi_value null_value(napi_env env) {
    napi_value null = nullptr;
    napi_get_null(env, &null);
    return null;
}

// nextBatch(lexer): the next batch (a Buffer), null at the end of the input, undefined when a
// push lexer needs more bytes first. Throws the error of a failed read.
napi_value next_batch(napi_env env, napi_callback_info info) {
    Arguments args;
    LexerBox* box = lexer_argument(env, info, args);
    if (box == nullptr) return nullptr;
    if (box->lexer == nullptr) return null_value(env);
    if (!source_in_place(env, *box)) return throw_type_error(env, "the source Buffer was detached or shrunk");
    box->make_batch_room();
    double* positions = box->positions.get();
    uint32_t* cuts = box->cuts.get();
    char* const bytes = box->bytes.get();
    size_t size = 0;
    size_t count = 0;
    int status = 0;
    while (count < batch_tokens && size < batch_bytes) {
        const size_t most = std::min({spans_per_call, batch_tokens - count, (bytes_room - size) / QUARVEL_TOKEN_MAX});
        status = quarvel_next_batch(box->lexer, box->spans.get(), most);
        if (status <= 0) break;
        for (const quarvel_span* span = box->spans.get(), *end = span + status; span != end; ++span) {
            positions[0] = static_cast<double>(span->line);
            positions[1] = static_cast<double>(span->offset);
            positions[2] = static_cast<double>(span->column);
            positions += 3;
            cuts[0] = static_cast<uint32_t>(size);
            cuts[1] = static_cast<uint32_t>(span->length) | static_cast<uint32_t>(span->kind) << 16 | span->flags << 20;
            cuts += 2;
            copy_token(bytes + size, span->bytes, span->length);
            size += span->length;
        }
        count += static_cast<size_t>(status);
    }
    if (count > 0) return make_batch(env, *box, count, size);
    if (status == QUARVEL_MORE) return make_undefined(env);
    if (status == QUARVEL_END) return null_value(env);
    return throw_error(env, library_error(env, status, box->path, quarvel_errno(box->lexer)));
}

napi_value feed(napi_env env, napi_callback_info info) {
    Arguments args;
    const uint8_t* data = nullptr;
    size_t length = 0;
    LexerBox* box = lexer_argument(env, info, args);
    if (box == nullptr) return nullptr;
    if (!get_bytes(env, args.values[1], data, length))
        return throw_type_error(env, "a chunk must be a Buffer or Uint8Array");
    const int status = quarvel_feed(box->lexer, data, length);
    if (status != QUARVEL_OK) return throw_error(env, library_error(env, status, ""));
    return make_undefined(env);
}

napi_value finish(napi_env env, napi_callback_info info) {
    Arguments args;
    LexerBox* box = lexer_argument(env, info, args);
    if (box == nullptr) return nullptr;
    const int status = quarvel_finish(box->lexer);
    if (status != QUARVEL_OK) return throw_error(env, library_error(env, status, ""));
    return make_undefined(env);
}

// setRules(lexer, rules): the rules of a lexer that has handed out no token yet.
napi_value set_rules(napi_env env, napi_callback_info info) {
    Arguments args;
    int rules = 0;
    LexerBox* box = lexer_argument(env, info, args);
    if (box == nullptr || !get_rules(env, args.values[1], rules)) return nullptr;
    const int status = quarvel_set_rules(box->lexer, rules);
    if (status != QUARVEL_OK) return throw_error(env, library_error(env, status, ""));
    return make_undefined(env);
}

napi_value close_lexer(napi_env env, napi_callback_info info) {
    Arguments args;
    LexerBox* box = lexer_argument(env, info, args);
    if (box == nullptr) return nullptr;
    close_box(env, *box);
    return make_undefined(env);
}

}  // namespace

bool define_lexer_functions(napi_env env, napi_value exports) {
    const napi_property_descriptor functions[] = {
        {"openPath", nullptr, open_path, nullptr, nullptr, nullptr, napi_default, nullptr},
        {"openFd", nullptr, open_descriptor, nullptr, nullptr, nullptr, napi_default, nullptr},
        {"openBytes", nullptr, open_bytes, nullptr, nullptr, nullptr, napi_default, nullptr},
        {"openPush", nullptr, open_push, nullptr, nullptr, nullptr, napi_default, nullptr},
        {"nextBatch", nullptr, next_batch, nullptr, nullptr, nullptr, napi_default, nullptr},
        {"feed", nullptr, feed, nullptr, nullptr, nullptr, napi_default, nullptr},
        {"finish", nullptr, finish, nullptr, nullptr, nullptr, napi_default, nullptr},
        {"setRules", nullptr, set_rules, nullptr, nullptr, nullptr, napi_default, nullptr},
        {"close", nullptr, close_lexer, nullptr, nullptr, nullptr, napi_default, nullptr},
    };
    return napi_define_properties(env, exports, sizeof functions / sizeof functions[0], functions) == napi_ok;
}
