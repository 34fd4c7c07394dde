// Whole listings, written by the library's quarvel_list into the addon's sinks.
//
// listing(source, layout, name, rules) -> [Buffer, reports]    source: a path, a descriptor or a Uint8Array
// listFile(source, output, layout, name, rules) -> Promise of reports; output: a path or a descriptor
//
// The reports are what the program writes on standard error while it lists (zero bytes, line
// ends inside a token), naming the input as `name` (a string, or null for the path or "-");
// JS decides where they go.
#include "listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <quarvel/quarvel.h>

#include <cerrno>
#include <string>
#include <vector>

#include "input_file.h"
#include "napi_helpers.h"
#include "output_stream.h"

namespace {

// How a listing ended: the library's status, or the failed system call that stopped it.
struct ListingResult {
    int status = QUARVEL_OK;
    int error_number = 0;          // with `syscall` and `path`, when a system call failed
    const char* syscall = nullptr;
    const char* detail = nullptr;  // a description in place of the errno's own, or null
    std::string path;

    bool failed() const { return status != QUARVEL_OK || error_number != 0; }
    void system(int number, const char* call, const std::string& name) {
        error_number = number;
        syscall = call;
        path = name;
    }
};

// What to list: the file `path`, the caller's descriptor `given_fd`, or `length` bytes at
// `bytes`.
struct Input {
    std::string path;
    int given_fd = -1;
    bool from_bytes = false;
    const void* bytes = nullptr;
    size_t length = 0;
    std::string name;  // the input's name in the reports
    int rules = QUARVEL_RULES_LISTING;
    int fd = -1;       // the opened file (or the given descriptor), once open_input has run
};

// Opens a path input, or checks a given descriptor; false with the failure in `result`.
bool open_input(Input& input, ListingResult& result) {
    if (input.from_bytes) return true;
    if (input.given_fd >= 0) {
        const int failure = check_input_descriptor(input.given_fd);
        if (failure != 0) {
            result.system(failure, "read", "");
            return false;
        }
        input.fd = input.given_fd;
        return true;
    }
    const char* syscall = nullptr;
    input.fd = open_input_path(input.path, syscall);
    if (input.fd < 0) {
        result.system(errno, syscall, input.path);
        return false;
    }
    return true;
}

// Whether the descriptor `fd`, or the file at `path` when fd < 0, is the opened input file: a
// listing into it would empty it, or overwrite what it has still to read.
bool is_the_input(const Input& input, int fd, const std::string& path) {
    struct stat in, out;
    if (input.fd < 0 || fstat(input.fd, &in) != 0 || !S_ISREG(in.st_mode)) return false;
    if (fd >= 0 ? fstat(fd, &out) != 0 : stat(path.c_str(), &out) != 0) return false;
    return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// Lists the opened input into `out`, the reports into `reports`, and closes the input. Runs on
// any thread: it touches nothing of JS.
void list_input(Input& input, Sink& out, const std::string& output_path, unsigned layout, std::string& reports,
                ListingResult& result) {
    quarvel_lexer* lexer = nullptr;
    result.status = input.from_bytes ? quarvel_open_memory(&lexer, input.length ? input.bytes : nullptr, input.length)
                                     : quarvel_open_fd(&lexer, input.fd);
    if (result.status == QUARVEL_OK) result.status = quarvel_set_rules(lexer, input.rules);
    Sink report;
    report.memory = &reports;
    std::FILE* stream = result.status == QUARVEL_OK ? open_sink_stream(out) : nullptr;
    std::FILE* report_stream = stream != nullptr ? open_sink_stream(report) : nullptr;
    if (result.status == QUARVEL_OK && report_stream == nullptr) result.status = QUARVEL_ERROR_NO_MEMORY;
    if (result.status == QUARVEL_OK) result.status = quarvel_list(lexer, stream, layout, input.name.c_str(), report_stream);
    if (stream != nullptr) std::fclose(stream);
    if (report_stream != nullptr) std::fclose(report_stream);
    quarvel_close(lexer);
    if (input.fd >= 0 && input.given_fd < 0) close(input.fd);
    input.fd = -1;
    // A failed write that the stream kept to itself still fails the listing.
    if ((result.status == QUARVEL_ERROR_WRITE || result.status == QUARVEL_OK) && out.error != 0) {
        result.status = QUARVEL_ERROR_WRITE;
        result.system(out.error, "write", output_path);
    } else if (result.status == QUARVEL_ERROR_READ) {
        result.path = input.path;
    }
}

napi_value result_error(napi_env env, const ListingResult& result) {
    if (result.error_number != 0)
        return system_error(env, result.error_number, result.syscall, result.path, result.detail);
    return library_error(env, result.status, result.path);
}

// The source, name and rules arguments; false with a TypeError thrown.
bool get_input(napi_env env, napi_value source, napi_value name, napi_value rules, Input& input) {
    if (!get_rules(env, rules, input.rules)) return false;
    const uint8_t* bytes = nullptr;
    input.from_bytes = get_bytes(env, source, bytes, input.length);
    input.bytes = bytes;
    napi_valuetype type;
    napi_typeof(env, source, &type);
    if (type == napi_number) {
        int32_t fd = -1;
        napi_get_value_int32(env, source, &fd);
        if (fd < 0) return throw_type_error(env, "the source descriptor must be 0 or more"), false;
        input.given_fd = fd;
    } else if (!input.from_bytes &&
               !get_string(env, source, input.path, "the source must be a path string, a descriptor, a Buffer or a Uint8Array")) {
        return false;
    }
    napi_typeof(env, name, &type);
    if (type == napi_string) return get_string(env, name, input.name, "the name must be a string");
    input.name = input.from_bytes || input.given_fd >= 0 ? "-" : input.path;
    return true;
}

bool get_layout(napi_env env, napi_value value, unsigned& layout) {
    uint32_t number = 0;
    if (napi_get_value_uint32(env, value, &number) != napi_ok || (number & ~QUARVEL_LAYOUT_BITS) != 0) {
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
    Input input;
    std::string reports;
    unsigned layout = 0;
    if (!get_arguments(env, info, args) || !get_input(env, args.values[0], args.values[2], args.values[3], input) ||
        !get_layout(env, args.values[1], layout))
        return nullptr;
    auto* text = new std::string;
    Sink out;
    out.memory = text;
    ListingResult result;
    if (open_input(input, result)) list_input(input, out, "", layout, reports, result);
    if (result.failed()) {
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
    napi_set_element(env, pair, 1, string_value(env, reports));
    return pair;
}

// One listFile call: what the worker thread needs, and what it found.
struct ListJob {
    Input input;
    std::vector<unsigned char> bytes;  // a copy of a Buffer source, which JS may change meanwhile
    std::string output_path;           // the output to create, or
    int output_fd = -1;                // the caller's descriptor
    unsigned layout = 0;
    ListingResult result;
    std::string reports;
    napi_deferred deferred = nullptr;
    napi_async_work work = nullptr;
};

// Opens the output of `job`, never the input itself: the descriptor, or -1 with the failure
// in job.result.
int open_output(ListJob& job) {
    if (is_the_input(job.input, job.output_fd, job.output_path)) {
        job.result.system(EINVAL, job.output_fd >= 0 ? "write" : "open", job.output_path);
        job.result.detail = "the output is the input itself";
        return -1;
    }
    if (job.output_fd >= 0) return job.output_fd;
    const int fd = open(job.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) job.result.system(errno, "open", job.output_path);
    return fd;
}

void run_job(napi_env, void* data) {
    ListJob& job = *static_cast<ListJob*>(data);
    if (job.input.from_bytes) job.input.bytes = job.bytes.data();
    if (!open_input(job.input, job.result)) return;
    Sink out;
    out.fd = open_output(job);
    if (out.fd < 0) {
        if (job.input.fd >= 0 && job.input.given_fd < 0) close(job.input.fd);
        return;
    }
    list_input(job.input, out, job.output_path, job.layout, job.reports, job.result);
    if (job.output_fd < 0 && close(out.fd) != 0 && !job.result.failed()) job.result.system(errno, "close", job.output_path);
}

void finish_job(napi_env env, napi_status, void* data) {
    auto* job = static_cast<ListJob*>(data);
    if (!job->result.failed()) {
        napi_resolve_deferred(env, job->deferred, string_value(env, job->reports));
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
    auto* job = new ListJob;
    napi_valuetype output_type;
    if (!get_arguments(env, info, args) || !get_input(env, args.values[0], args.values[3], args.values[4], job->input) ||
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
    if (job->input.from_bytes && job->input.length > 0) {
        const auto* bytes = static_cast<const unsigned char*>(job->input.bytes);
        job->bytes.assign(bytes, bytes + job->input.length);
    }
    job->input.bytes = nullptr;  // the copy's, once the job runs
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
