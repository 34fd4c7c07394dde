// napi_helpers.h - small helpers over Node-API for the addon's functions: reading arguments,
// throwing the errors the package promises, and the per-module state that makes them.
#pragma once
#include <node_api.h>

#include <cstddef>
#include <cstdint>
#include <string>

// What the module keeps per instance of it (one per worker thread that loads it).
struct AddonState {
    napi_ref make_error = nullptr;  // JS: (errno, syscall, path, detail) or (-code, message) -> Error
};

AddonState* addon_state(napi_env env);

// The arguments of a call: `count` of them, missing ones undefined, and `this`.
struct Arguments {
    napi_value values[6];
    size_t count = 6;
    napi_value self = nullptr;
};
bool get_arguments(napi_env env, napi_callback_info info, Arguments& args);

// Throws a TypeError with `message` unless an exception is already pending; returns null
// so that a function can `return throw_type_error(...)`.
napi_value throw_type_error(napi_env env, const char* message);

// The Error of a failed system call, as Node's own: code ENOENT, errno, syscall and path;
// `detail`, when not null, in place of the errno's description in the message.
napi_value system_error(napi_env env, int error_number, const char* syscall, const std::string& path,
                        const char* detail = nullptr);
// The Error of a library code (a negative QUARVEL_ERROR_*); READ becomes the system error
// `error_number` of `read` (EIO when the library knows none).
napi_value library_error(napi_env env, int code, const std::string& path, int error_number = 0);
napi_value throw_error(napi_env env, napi_value error);

// A string argument as UTF-8, or false (with a TypeError thrown) for any other type.
bool get_string(napi_env env, napi_value value, std::string& out, const char* what);
// A Buffer or Uint8Array argument's bytes, or false for any other value (nothing thrown).
bool get_bytes(napi_env env, napi_value value, const uint8_t*& data, size_t& length);

// A rules argument: a QUARVEL_RULES_* number (JS has checked the name it came from), or
// false with a TypeError thrown.
bool get_rules(napi_env env, napi_value value, int& rules);

napi_value make_number(napi_env env, double value);
napi_value make_undefined(napi_env env);
