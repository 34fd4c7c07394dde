// Whole listings, written by the library's quarvel_list into the addon's sinks.
//
// listing(source, layout, name, rules) -> [Buffer, reports]    source: a path, a descriptor or a Uint8Array
// listFile(source, output, layout, name, rules, settle): settle(error, reports) once it is
//                                                 done; output: a path or a descriptor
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

#include "callback_work.h"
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
};

// A new lexer over the input, at *lexer; false with the failure in `result`. A path is
// opened by the library (a folder refused with EISDIR of `read`, as reading it would fail); a
// caller's descriptor is checked first, so that it fails here as it does for tokens().
bool open_input(Input& input, quarvel_lexer** lexer, ListingResult& result) {
    if (input.from_bytes) {
        result.status = quarvel_open_memory(lexer, input.length ? input.bytes : nullptr, input.length);
        return result.status == QUARVEL_OK;
    }
    if (input.given_fd >= 0) {
        const int failure = check_input_descriptor(input.given_fd);
        if (failure != 0) {
            result.system(failure, "read", "");
            return false;
        }
        result.status = quarvel_open_fd(lexer, input.given_fd);
        return result.status == QUARVEL_OK;
    }
    const int status = quarvel_open_path(lexer, input.path.c_str());
    if (status == QUARVEL_ERROR_OPEN) {
        result.system(errno, errno == EISDIR ? "read" : "open", input.path);
        return false;
    }
    result.status = status;
    return status == QUARVEL_OK;
}

// Whether the caller's output descriptor `fd` is the input's regular file: a listing into it
// would overwrite what it has still to read. (A path output is the library's to refuse.)
bool output_is_input(const Input& input, int fd) {
    struct stat in, out;
    if (input.from_bytes) return false;
    if (input.given_fd >= 0 ? fstat(input.given_fd, &in) != 0 : stat(input.path.c_str(), &in) != 0) return false;
    return S_ISREG(in.st_mode) && fstat(fd, &out) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// Where a listing goes: a string in memory, the caller's descriptor, or a file by name.
struct Output {
    std::string* memory = nullptr;
    int fd = -1;
    std::string path;
};

// Lists the input into `output`, the reports into `reports`. Runs on any thread: it touches
// nothing of JS.
void list_input(Input& input, const Output& output, unsigned layout, std::string& reports, ListingResult& result) {
    quarvel_lexer* lexer = nullptr;
    if (!open_input(input, &lexer, result)) return;
    result.status = quarvel_set_rules(lexer, input.rules);
    if (result.status != QUARVEL_OK) {
        quarvel_close(lexer);
        return;
    }
    Sink out, report;
    out.memory = output.memory;
    report.memory = &reports;
    std::FILE* report_stream = open_sink_stream(report);
    std::FILE* stream = report_stream != nullptr && output.memory != nullptr ? open_sink_stream(out) : nullptr;
    const char* name = input.name.c_str();
    if (report_stream == nullptr || (output.memory != nullptr && stream == nullptr)) {
        result.status = QUARVEL_ERROR_NO_MEMORY;
    } else if (output.memory != nullptr) {
        result.status = quarvel_list(lexer, stream, layout, name, report_stream);
    } else if (output.fd >= 0) {
        result.status = quarvel_list_fd(lexer, output.fd, layout, name, report_stream);
    } else {
        result.status = quarvel_list_path(lexer, output.path.c_str(), layout, name, report_stream);
    }
    if (stream != nullptr) std::fclose(stream);
    if (report_stream != nullptr) std::fclose(report_stream);
    const int error_number = quarvel_errno(lexer);
    quarvel_close(lexer);
    if (result.status == QUARVEL_ERROR_BAD_ARGUMENT && output.memory == nullptr && output.fd < 0) {
        // The library refuses a name of the input itself, which a listing would replace.
        result.system(EINVAL, "open", output.path);
        result.detail = "the output is the input itself";
    } else if (result.status == QUARVEL_ERROR_OPEN) {
        result.system(error_number, "open", output.path);
    } else if (out.error != 0 || (result.status == QUARVEL_ERROR_WRITE && error_number != 0)) {
        result.system(out.error != 0 ? out.error : error_number, "write", output.path);
    } else if (result.status == QUARVEL_ERROR_READ) {
        result.system(error_number != 0 ? error_number : EIO, "read", input.path);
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
    Output out;
    out.memory = text;
    ListingResult result;
    list_input(input, out, layout, reports, result);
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

// One listFile call: what the worker thread needs, what it found, and the callback that
// settles the call's promise.
struct ListJob {
    Input input;
    std::vector<unsigned char> bytes;  // a copy of a Buffer source, which JS may change meanwhile
    Output output;
    unsigned layout = 0;
    ListingResult result;
    std::string reports;
    CallbackWork call;
};

void run_job(napi_env, void* data) {
    ListJob& job = *static_cast<ListJob*>(data);
    if (job.input.from_bytes) job.input.bytes = job.bytes.data();
    if (job.output.fd >= 0 && output_is_input(job.input, job.output.fd)) {
        job.result.system(EINVAL, "write", "");
        job.result.detail = "the output is the input itself";
        return;
    }
    list_input(job.input, job.output, job.layout, job.reports, job.result);
}

void finish_job(napi_env env, napi_status, void* data) {
    auto* job = static_cast<ListJob*>(data);
    end_callback_work(env, job->call, job->result.failed(),
                      job->result.failed() ? result_error(env, job->result) : string_value(env, job->reports));
    delete job;
}

napi_value list_file(napi_env env, napi_callback_info info) {
    Arguments args;
    auto* job = new ListJob;
    napi_valuetype output_type, settle_type;
    if (!get_arguments(env, info, args) ||
        !get_input(env, args.values[0], args.values[3], args.values[4], job->input) ||
        !get_layout(env, args.values[2], job->layout) || napi_typeof(env, args.values[1], &output_type) != napi_ok ||
        napi_typeof(env, args.values[5], &settle_type) != napi_ok) {
        delete job;
        return nullptr;
    }
    if (settle_type != napi_function) {
        delete job;
        return throw_type_error(env, "the last argument must be the function that settles the call");
    }
    if (output_type == napi_number) {
        int32_t fd = -1;
        napi_get_value_int32(env, args.values[1], &fd);
        if (fd < 0) {
            delete job;
            return throw_type_error(env, "the output descriptor must be 0 or more");
        }
        job->output.fd = fd;
    } else if (!get_string(env, args.values[1], job->output.path, "the output must be a path string or a file descriptor")) {
        delete job;
        return nullptr;
    }
    if (job->input.from_bytes && job->input.length > 0) {
        const auto* bytes = static_cast<const unsigned char*>(job->input.bytes);
        job->bytes.assign(bytes, bytes + job->input.length);
    }
    job->input.bytes = nullptr;  // the copy's, once the job runs
    if (!queue_callback_work(env, job->call, args.values[5], "quarvel.listFile", run_job, finish_job, job)) {
        delete job;
        return nullptr;
    }
    return make_undefined(env);
}

}  // namespace

bool define_listing_functions(napi_env env, napi_value exports) {
    const napi_property_descriptor functions[] = {
        {"listing", nullptr, listing, nullptr, nullptr, nullptr, napi_default, nullptr},
        {"listFile", nullptr, list_file, nullptr, nullptr, nullptr, napi_default, nullptr},
    };
    return napi_define_properties(env, exports, sizeof functions / sizeof functions[0], functions) == napi_ok;
}
