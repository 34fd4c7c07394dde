// Whole listings, written by the library's quarvel_list into the addon's sinks.
//
// listing(source, layout) -> [Buffer, messages]    source: a path or a Uint8Array
// listFile(source, output, layout) -> Promise of messages; output: a path or a descriptor
//
// The messages are what the program reports on standard error while it lists (zero bytes,
// line ends inside a token); JS decides where they go.
#include "listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <quarvel/quarvel.h>

#include <cerrno>
#include <string>
#include <vector>

#include "napi_helpers.h"
#include "output_stream.h"

namespace {

constexpr unsigned known_layouts = QUARVEL_VERBOSE | QUARVEL_NUMBERED;

// How a listing ended: the library's status, or the failed system call that stopped it.
struct ListingResult {
    int status = QUARVEL_OK;
    int error_number = 0;          // with `syscall` and `path`, when a system call failed
    const char* syscall = nullptr;
    std::string path;
};

// Lists the input (the file `path`, or the `length` bytes at `bytes`) into `out`, the messages into
// `messages`. Runs on any thread: it touches nothing of JS.
ListingResult list_input(const std::string& path, bool from_bytes, const void* bytes, size_t length, Sink& out,
                         const std::string& output_path, unsigned layout, std::string& messages) {
    ListingResult result;
    int fd = -1;
    quarvel_lexer* lexer = nullptr;
    if (!from_bytes) {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status;
        if (fd >= 0 && fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
            close(fd);
            fd = -1;
            errno = EISDIR;
            result.syscall = "read";
        }
        if (fd < 0) {
            result.error_number = errno;
            if (result.syscall == nullptr) result.syscall = "open";
            result.path = path;
            return result;
        }
        result.status = quarvel_open_fd(&lexer, fd);
    } else {
        result.status = quarvel_open_memory(&lexer, length ? bytes : nullptr, length);
    }
    Sink report;
    report.memory = &messages;
    std::FILE* stream = result.status == QUARVEL_OK ? open_sink_stream(out) : nullptr;
    std::FILE* report_stream = stream != nullptr ? open_sink_stream(report) : nullptr;
    if (result.status == QUARVEL_OK && report_stream == nullptr) result.status = QUARVEL_ERROR_NO_MEMORY;
    if (result.status == QUARVEL_OK)
        result.status = quarvel_list(lexer, stream, layout, from_bytes ? "-" : path.c_str(), report_stream);
    if (stream != nullptr) std::fclose(stream);
    if (report_stream != nullptr) std::fclose(report_stream);
    quarvel_close(lexer);
    if (fd >= 0) close(fd);
    // A failed write that the stream kept to itself still fails the listing.
    if ((result.status == QUARVEL_ERROR_WRITE || result.status == QUARVEL_OK) && out.error != 0) {
        result.status = QUARVEL_ERROR_WRITE;
        result.error_number = out.error;
        result.syscall = "write";
        result.path = output_path;
    } else if (result.status == QUARVEL_ERROR_READ) {
        result.path = path;
    }
    return result;
}

napi_value result_error(napi_env env, const ListingResult& result) {
    if (result.error_number != 0) return system_error(env, result.error_number, result.syscall, result.path);
    return library_error(env, result.status, result.path);
}

// The source argument: a path into `path`, or a Uint8Array's bytes (and `from_bytes` set);
// false with a TypeError.
bool get_source(napi_env env, napi_value value, std::string& path, bool& from_bytes, const uint8_t*& bytes,
                size_t& length) {
    from_bytes = get_bytes(env, value, bytes, length);
    if (from_bytes) return true;
    return get_string(env, value, path, "the source must be a path string, a Buffer or a Uint8Array");
}

bool get_layout(napi_env env, napi_value value, unsigned& layout) {
    uint32_t number = 0;
    if (napi_get_value_uint32(env, value, &number) != napi_ok || (number & ~known_layouts) != 0) {
        throw_type_error(env, "the layout must be a number of known layout bits");
        return false;
    }
    layout = number;
    return true;
}

void free_string(napi_env, void*, void* hint) { delete static_cast<std::string*>(hint); }

napi_value string_value(napi_env env, const std::string& text) {
    napi_value value = nullptr;
    napi_create_string_latin1(env, text.data(), text.size(), &value);
    return value;
}

napi_value listing(napi_env env, napi_callback_info info) {
    Arguments args;
    std::string path, messages;
    bool from_bytes = false;
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    unsigned layout = 0;
    if (!get_arguments(env, info, args) || !get_source(env, args.values[0], path, from_bytes, bytes, length) ||
        !get_layout(env, args.values[1], layout))
        return nullptr;
    auto* text = new std::string;
    Sink out;
    out.memory = text;
    const ListingResult result = list_input(path, from_bytes, bytes, length, out, "", layout, messages);
    if (result.status != QUARVEL_OK || result.error_number != 0) {
        delete text;
        return throw_error(env, result_error(env, result));
    }
    // The listing's own memory becomes the Buffer's: a long listing is not copied again.
    napi_value buffer = nullptr, pair = nullptr;
    if (text->empty()) {
        delete text;
        napi_create_buffer(env, 0, nullptr, &buffer);
    } else if (napi_create_external_buffer(env, text->size(), &(*text)[0], free_string, text, &buffer) != napi_ok) {
        delete text;
        return nullptr;
    }
    napi_create_array_with_length(env, 2, &pair);
    napi_set_element(env, pair, 0, buffer);
    napi_set_element(env, pair, 1, string_value(env, messages));
    return pair;
}

// One listFile call: what the worker thread needs, and what it found.
struct ListJob {
    std::string path;                 // the source path, or
    std::vector<unsigned char> bytes; // a copy of the source's bytes, which JS may change meanwhile
    bool from_bytes = false;
    std::string output_path;          // the output to create, or
    int output_fd = -1;               // the caller's descriptor
    unsigned layout = 0;
    ListingResult result;
    std::string messages;
    napi_deferred deferred = nullptr;
    napi_async_work work = nullptr;
};

void run_job(napi_env, void* data) {
    ListJob& job = *static_cast<ListJob*>(data);
    Sink out;
    out.fd = job.output_fd;
    if (out.fd < 0) {
        out.fd = open(job.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (out.fd < 0) {
            job.result.error_number = errno;
            job.result.syscall = "open";
            job.result.path = job.output_path;
            return;
        }
    }
    job.result = list_input(job.path, job.from_bytes, job.bytes.data(), job.bytes.size(), out, job.output_path,
                            job.layout, job.messages);
    if (job.output_fd < 0 && close(out.fd) != 0 && job.result.status == QUARVEL_OK && job.result.error_number == 0) {
        job.result.status = QUARVEL_ERROR_WRITE;
        job.result.error_number = errno;
        job.result.syscall = "close";
        job.result.path = job.output_path;
    }
}

void finish_job(napi_env env, napi_status, void* data) {
    auto* job = static_cast<ListJob*>(data);
    if (job->result.status == QUARVEL_OK && job->result.error_number == 0) {
        napi_resolve_deferred(env, job->deferred, string_value(env, job->messages));
    } else {
        napi_value error = result_error(env, job->result);
        bool pending = false;
        napi_is_exception_pending(env, &pending);
        if (pending) napi_get_and_clear_last_exception(env, &error);
        napi_reject_deferred(env, job->deferred, error);
    }
    napi_delete_async_work(env, job->work);
    delete job;
}

napi_value list_file(napi_env env, napi_callback_info info) {
    Arguments args;
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    auto* job = new ListJob;
    napi_valuetype output_type;
    if (!get_arguments(env, info, args) ||
        !get_source(env, args.values[0], job->path, job->from_bytes, bytes, length) ||
        !get_layout(env, args.values[2], job->layout) || napi_typeof(env, args.values[1], &output_type) != napi_ok) {
        delete job;
        return nullptr;
    }
    if (output_type == napi_number) {
        int32_t fd = -1;
        napi_get_value_int32(env, args.values[1], &fd);
        if (fd < 0) {
            delete job;
            return throw_type_error(env, "the output descriptor must be 0 or more");
        }
        job->output_fd = fd;
    } else if (!get_string(env, args.values[1], job->output_path, "the output must be a path string or a file descriptor")) {
        delete job;
        return nullptr;
    }
    if (job->from_bytes && length > 0) job->bytes.assign(bytes, bytes + length);
    napi_value promise = nullptr, name = nullptr;
    napi_create_string_utf8(env, "quarvel.listFile", NAPI_AUTO_LENGTH, &name);
    if (napi_create_promise(env, &job->deferred, &promise) != napi_ok ||
        napi_create_async_work(env, nullptr, name, run_job, finish_job, job, &job->work) != napi_ok ||
        napi_queue_async_work(env, job->work) != napi_ok) {
        delete job;
        return nullptr;
    }
    return promise;
}

}  // namespace

bool define_listing_functions(napi_env env, napi_value exports) {
    const napi_property_descriptor functions[] = {
        {"listing", nullptr, listing, nullptr, nullptr, nullptr, napi_default, nullptr},
        {"listFile", nullptr, list_file, nullptr, nullptr, nullptr, napi_default, nullptr},
    };
    return napi_define_properties(env, exports, sizeof functions / sizeof functions[0], functions) == napi_ok;
}
