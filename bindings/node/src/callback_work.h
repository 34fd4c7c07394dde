// callback_work.h - work done on a worker thread for a JS call, whose callback(error, value) is
// called back on the JS thread once it is done. The callback is held by a reference, not a
// napi_deferred: when a worker thread is terminated with the call pending, the call ends where
// JS can no longer run, and a reference can be let go there (an environment cleanup hook), a
// deferred not.
#pragma once
#include <node_api.h>

struct CallbackWork {
    napi_env env = nullptr;
    napi_ref callback = nullptr;
    napi_async_work work = nullptr;
    bool hooked = false;  // its environment cleanup hook is still registered
};

// Queues `execute` to run on a worker thread and then `complete` on the JS thread, both given
// `data`, and holds `callback` for `complete` to call through end_callback_work; false, with
// nothing queued or held, when Node refused.
bool queue_callback_work(napi_env env, CallbackWork& call, napi_value callback, const char* name,
                         napi_async_execute_callback execute, napi_async_complete_callback complete, void* data);
// For `complete`: calls the callback with (value, undefined) when `failed` (the exception that
// making `value` left pending in its place), else with (null, value); then lets the callback
// and the work go.
void end_callback_work(napi_env env, CallbackWork& call, bool failed, napi_value value);
