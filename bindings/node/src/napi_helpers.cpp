// Argument reading and errors for the addon's functions.
#include "napi_helpers.h"

#include <quarvel/quarvel.h>

#include <cerrno>

// Reads the arguments of the addon's JS calls into C++ values and turns errno values and library
// codes into JS Errors. The readers report failure by returning false, and the throwing helpers
// return null so that a caller can return their result straight to JS. Errors are built in one
// step, by the function kept in the instance's AddonState, and thrown in another, so a
// worker-thread job can hand its error to a callback instead.
AddonState* addon_state(napi_env env) {
    void* data = nullptr;
    napi_get_instance_data(env, &data);
    return static_cast<AddonState*>(data);
}

bool get_arguments(napi_env env, napi_callback_info info, Arguments& args) {
    // `count` goes in as the room in `values` and comes back as the number JS passed, which can
    // exceed that room.
    return napi_get_cb_info(env, info, &args.count, args.values, &args.self, nullptr) == napi_ok;
}

napi_value throw_type_error(napi_env env, const char* message) {
    bool pending = false;
    napi_is_exception_pending(env, &pending);
    if (!pending) napi_throw_type_error(env, "ERR_INVALID_ARG_TYPE", message);
    return nullptr;
}

namespace {

napi_value string_value(napi_env env, const std::string& text) {
    napi_value value = nullptr;
    napi_create_string_utf8(env, text.data(), text.size(), &value);
    return value;
}

// Calls the module's error maker, which the JS side set, with the given arguments.
napi_value call_maker(napi_env env, napi_value* argv, size_t argc) {
    napi_value maker = nullptr, global = nullptr, error = nullptr;
    AddonState* state = addon_state(env);
    // Without a maker a plain Error is made, its message argv[1]: the library's text for a code,
    // or the syscall's name for a system error.
    if (state == nullptr || state->make_error == nullptr ||
        napi_get_reference_value(env, state->make_error, &maker) != napi_ok || maker == nullptr) {
        napi_create_error(env, nullptr, argc > 1 ? argv[1] : nullptr, &error);
        return error;
    }
    napi_get_global(env, &global);
    // If the maker itself throws, `error` stays null and throw_error leaves that exception
    // pending.
    napi_call_function(env, global, maker, argc, argv, &error);
    return error;
}

}  // namespace

napi_value system_error(napi_env env, int error_number, const char* syscall, const std::string& path,
                        const char* detail) {
    napi_value argv[4] = {make_number(env, error_number), string_value(env, syscall), string_value(env, path),
                          detail != nullptr ? string_value(env, detail) : make_undefined(env)};
    return call_maker(env, argv, 4);
}

napi_value library_error(napi_env env, int code, const std::string& path, int error_number) {
    // A read failure with errno 0 is reported as EIO.
    if (code == QUARVEL_ERROR_READ) return system_error(env, error_number != 0 ? error_number : EIO, "read", path);
    napi_value argv[2] = {make_number(env, code), string_value(env, quarvel_error_message(code))};
    return call_maker(env, argv, 2);
}

napi_value throw_error(napi_env env, napi_value error) {
    bool pending = false;
    napi_is_exception_pending(env, &pending);
    // Throws only when nothing is pending, so the first exception is the one JS sees.
    if (!pending && error != nullptr) napi_throw(env, error);
    return nullptr;
}

bool get_rules(napi_env env, napi_value value, int& rules) {
    int32_t number = -1;
    if (napi_get_value_int32(env, value, &number) != napi_ok || number < 0) {
        throw_type_error(env, "the rules must be a rules number");
        return false;
    }
    rules = number;
    return true;
}

bool get_string(napi_env env, napi_value value, std::string& out, const char* what) {
    napi_valuetype type;
    size_t length = 0;
    if (napi_typeof(env, value, &type) != napi_ok || type != napi_string) {
        throw_type_error(env, what);
        return false;
    }
    if (napi_get_value_string_utf8(env, value, nullptr, 0, &length) != napi_ok) return false;
    // The extra byte holds the terminator Node-API writes: "abc" measures 3, is read into 4, then
    // cut back to 3.
    out.resize(length + 1);
    napi_get_value_string_utf8(env, value, &out[0], length + 1, &length);
    out.resize(length);
    return true;
}

bool get_bytes(napi_env env, napi_value value, const uint8_t*& data, size_t& length) {
    bool is_typed = false;
    napi_typedarray_type type;
    void* bytes = nullptr;
    if (napi_is_typedarray(env, value, &is_typed) != napi_ok || !is_typed) return false;
    // `length` is written before the type is checked, so it may change even when the result is
    // false; `data` does not.
    if (napi_get_typedarray_info(env, value, &type, &length, &bytes, nullptr, nullptr) != napi_ok ||
        type != napi_uint8_array)
        return false;
    // The pointer is into JS-owned memory, which is why text_file copies the bytes before queueing
    // its work.
    data = static_cast<const uint8_t*>(bytes);
    return true;
}

napi_value make_number(napi_env env, double value) {
    napi_value number = nullptr;
    napi_create_double(env, value, &number);
    return number;
}

napi_value make_undefined(napi_env env) {
    napi_value value = nullptr;
    napi_get_undefined(env, &value);
    return value;
}
