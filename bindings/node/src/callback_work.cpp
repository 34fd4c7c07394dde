// Worker-thread work with a JS callback that outlives no environment.
#include "callback_work.h"

namespace {

// The environment goes with the call pending: the callback can never run, and is let go.
void drop_pending(void* data) {
    auto* call = static_cast<CallbackWork*>(data);
    // A hook that is running needs no removal, so end_callback_work must not try to remove it.
    call->hooked = false;
    if (call->callback != nullptr) napi_delete_reference(call->env, call->callback);
    // Null makes end_callback_work skip both the call and a second delete of the reference, while
    // it still deletes the work.
    call->callback = nullptr;
}

}  // namespace

bool queue_callback_work(napi_env env, CallbackWork& call, napi_value callback, const char* name,
                         napi_async_execute_callback execute, napi_async_complete_callback complete, void* data) {
    call.env = env;
    napi_value resource_name = nullptr;
    napi_create_string_utf8(env, name, NAPI_AUTO_LENGTH, &resource_name);
    if (napi_create_reference(env, callback, 1, &call.callback) != napi_ok ||
        napi_create_async_work(env, nullptr, resource_name, execute, complete, data, &call.work) != napi_ok ||
        napi_queue_async_work(env, call.work) != napi_ok) {
        // A handle is non-null here only if its step succeeded: when creating the work fails, only
        // the reference is deleted.
        if (call.work != nullptr) napi_delete_async_work(env, call.work);
        if (call.callback != nullptr) napi_delete_reference(env, call.callback);
        call.work = nullptr;
        call.callback = nullptr;
        return false;
    }
    // Adding the hook after queueing is in time, since `complete` needs this same JS thread. The
    // hook keeps the address of `call`, which must not move or be freed before end_callback_work.
    call.hooked = napi_add_env_cleanup_hook(env, drop_pending, &call) == napi_ok;
    return true;
}

void end_callback_work(napi_env env, CallbackWork& call, bool failed, napi_value value) {
    // Unhooked first, because the caller may free `call` right after this returns, as finish_job
    // does.
    if (call.hooked) napi_remove_env_cleanup_hook(env, drop_pending, &call);
    call.hooked = false;
    napi_value callback = nullptr, global = nullptr;
    if (call.callback != nullptr && napi_get_reference_value(env, call.callback, &callback) == napi_ok &&
        callback != nullptr && napi_get_global(env, &global) == napi_ok) {
        napi_value argv[2] = {nullptr, nullptr};
        bool pending = false;
        // A pending exception would make the call of the callback fail, so it is cleared and
        // handed over as the error.
        napi_is_exception_pending(env, &pending);
        if (pending) {
            napi_get_and_clear_last_exception(env, &value);
            failed = true;
        }
        napi_get_null(env, &argv[0]);
        napi_get_undefined(env, &argv[1]);
        argv[failed ? 0 : 1] = value;
        napi_call_function(env, global, callback, 2, argv, nullptr);
    }
    if (call.callback != nullptr) napi_delete_reference(env, call.callback);
    call.callback = nullptr;
    napi_delete_async_work(env, call.work);
    call.work = nullptr;
}
