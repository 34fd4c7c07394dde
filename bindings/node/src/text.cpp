// The text of a page, made by the library's quarvel_text into a string of the addon's, whose
// memory then becomes the Buffer's.
//
// text(source) -> Buffer               source: a path, a descriptor or a Uint8Array
// textFile(source, settle): settle(error, Buffer) once the input has been opened and read on a
//                           worker thread
#include "text.h"

#include <quarvel/quarvel.h>

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "callback_work.h"
#include "input_file.h"
#include "napi_helpers.h"

namespace {

// One text call: its input, what it made, and how it ended.
struct TextJob {
    std::string path;                  // a path input, or
    int given_fd = -1;                 // the caller's descriptor, read from where it stands, or
    bool from_bytes = false;           // `length` bytes at `bytes`
    const void* bytes = nullptr;
    size_t length = 0;
    std::vector<unsigned char> copy;   // textFile's copy of a Buffer, which JS may change meanwhile
    std::string* text = new std::string;
    int status = QUARVEL_OK;
    int error_number = 0;              // with `syscall`, when opening or checking the input failed
    int read_errno = 0;                // after QUARVEL_ERROR_READ, the failed read's errno
    const char* syscall = nullptr;
    CallbackWork call;                 // textFile's

    ~TextJob() { delete text; }
    bool failed() const { return status != QUARVEL_OK || error_number != 0; }
};

// The extractor's write function; nonzero (which stops it) only when memory runs out.
int append_text(void* context, const void* bytes, size_t size) {
    try {
        static_cast<std::string*>(context)->append(static_cast<const char*>(bytes), size);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

// Opens the input and makes its text. Runs on any thread: it touches nothing of JS.
void make_text(TextJob& job) {
    quarvel_lexer* lexer = nullptr;
    if (job.from_bytes) {
        job.status = quarvel_open_memory(&lexer, job.length ? job.bytes : nullptr, job.length);
    } else if (job.given_fd >= 0) {
        job.error_number = check_input_descriptor(job.given_fd);
        job.syscall = "read";
        if (job.error_number != 0) return;
        job.status = quarvel_open_fd(&lexer, job.given_fd);
    } else {
        job.status = quarvel_open_path(&lexer, job.path.c_str());
        if (job.status == QUARVEL_ERROR_OPEN) {
            // A folder opens, but reading it fails: its error is that of the read.
            job.error_number = errno;
            job.syscall = job.error_number == EISDIR ? "read" : "open";
            return;
        }
    }
    if (job.status == QUARVEL_OK) job.status = quarvel_text(lexer, append_text, job.text);
    // Only the addon's own write function can stop the text, and only for want of memory.
    if (job.status == QUARVEL_ERROR_WRITE) job.status = QUARVEL_ERROR_NO_MEMORY;
    if (job.status == QUARVEL_ERROR_READ) job.read_errno = quarvel_errno(lexer);
    quarvel_close(lexer);
}

napi_value job_error(napi_env env, const TextJob& job) {
    if (job.error_number != 0) return system_error(env, job.error_number, job.syscall, job.path);
    return library_error(env, job.status, job.path, job.read_errno);
}

void free_string(napi_env, void*, void* hint) { delete static_cast<std::string*>(hint); }

// The job's text as a Buffer over the string's own memory, which the Buffer then owns.
napi_value text_buffer(napi_env env, TextJob& job) {
    napi_value buffer = nullptr;
    if (job.text->empty()) {
        napi_create_buffer(env, 0, nullptr, &buffer);
    } else if (napi_create_external_buffer(env, job.text->size(), &(*job.text)[0], free_string, job.text, &buffer) ==
               napi_ok) {
        job.text = nullptr;
    }
    return buffer;
}

// The source argument; false with a TypeError thrown.
bool get_source(napi_env env, napi_value source, TextJob& job) {
    const uint8_t* bytes = nullptr;
    job.from_bytes = get_bytes(env, source, bytes, job.length);
    job.bytes = bytes;
    if (job.from_bytes) return true;
    napi_valuetype type;
    napi_typeof(env, source, &type);
    if (type != napi_number)
        return get_string(env, source, job.path, "the source must be a path string, a descriptor, a Buffer or a Uint8Array");
    int32_t fd = -1;
    napi_get_value_int32(env, source, &fd);
    if (fd < 0) return throw_type_error(env, "the source descriptor must be 0 or more"), false;
    job.given_fd = fd;
    return true;
}

napi_value text(napi_env env, napi_callback_info info) {
    Arguments args;
    TextJob job;
    if (!get_arguments(env, info, args) || !get_source(env, args.values[0], job)) return nullptr;
    make_text(job);
    if (job.failed()) return throw_error(env, job_error(env, job));
    return text_buffer(env, job);
}

void run_job(napi_env, void* data) {
    TextJob& job = *static_cast<TextJob*>(data);
    if (job.from_bytes) job.bytes = job.copy.data();
    make_text(job);
}

void finish_job(napi_env env, napi_status, void* data) {
    auto* job = static_cast<TextJob*>(data);
    end_callback_work(env, job->call, job->failed(), job->failed() ? job_error(env, *job) : text_buffer(env, *job));
    delete job;
}

napi_value text_file(napi_env env, napi_callback_info info) {
    Arguments args;
    auto* job = new TextJob;
    napi_valuetype settle_type;
    if (!get_arguments(env, info, args) || !get_source(env, args.values[0], *job) ||
        napi_typeof(env, args.values[1], &settle_type) != napi_ok) {
        delete job;
        return nullptr;
    }
    if (settle_type != napi_function) {
        delete job;
        return throw_type_error(env, "the last argument must be the function that settles the call");
    }
    if (job->from_bytes && job->length > 0) {
        const auto* bytes = static_cast<const unsigned char*>(job->bytes);
        job->copy.assign(bytes, bytes + job->length);
    }
    job->bytes = nullptr;  // the copy's, once the job runs
    if (!queue_callback_work(env, job->call, args.values[1], "quarvel.textFile", run_job, finish_job, job)) {
        delete job;
        return nullptr;
    }
    return make_undefined(env);
}

}  // namespace

bool define_text_functions(napi_env env, napi_value exports) {
    const napi_property_descriptor functions[] = {
        {"text", nullptr, text, nullptr, nullptr, nullptr, napi_default, nullptr},
        {"textFile", nullptr, text_file, nullptr, nullptr, nullptr, napi_default, nullptr},
    };
    return napi_define_properties(env, exports, sizeof functions / sizeof functions[0], functions) == napi_ok;
}
