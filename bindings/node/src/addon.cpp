// The addon's entry: its per-instance state, the version, and the functions of lexer_object,
// listing, attributes and text. lib/ builds the package's interface on these.
#include <node_api.h>

#include <quarvel/quarvel.h>

#include "attributes.h"
#include "lexer_object.h"
#include "listing.h"
#include "napi_helpers.h"
#include "text.h"

namespace {

// Runs as the finalizer of the instance data when its environment is torn down, so the main thread
// and each worker thread free their own state.
void free_state(napi_env env, void* data, void*) {
    auto* state = static_cast<AddonState*>(data);
    if (state->make_error != nullptr) napi_delete_reference(env, state->make_error);
    delete state;
}

// setErrorMaker(fn): the JS function that makes the package's Error objects.
napi_value set_error_maker(napi_env env, napi_callback_info info) {
    Arguments args;
    napi_valuetype type;
    if (!get_arguments(env, info, args) || napi_typeof(env, args.values[0], &type) != napi_ok) return nullptr;
    if (type != napi_function) return throw_type_error(env, "the error maker must be a function");
    AddonState* state = addon_state(env);
    // A later call replaces the maker: the old reference goes first, or its function would stay
    // alive with nothing left to release it.
    if (state->make_error != nullptr) napi_delete_reference(env, state->make_error);
    // The initial count of 1 makes the reference strong, so the function survives even if JS keeps
    // no other hold on it.
    napi_create_reference(env, args.values[0], 1, &state->make_error);
    return make_undefined(env);
}

}  // namespace

NAPI_MODULE_INIT() {
    auto* state = new AddonState;
    if (napi_set_instance_data(env, state, free_state, nullptr) != napi_ok) {
        // The finalizer was not registered, so the state is still owned here; once registered, the
        // environment owns it, and the later failure return must not delete it.
        delete state;
        return nullptr;
    }
    napi_value version = nullptr;
    napi_create_string_utf8(env, quarvel_version_string(), NAPI_AUTO_LENGTH, &version);
    const napi_property_descriptor properties[] = {
        {"version", nullptr, nullptr, nullptr, nullptr, version, napi_enumerable, nullptr},
        {"setErrorMaker", nullptr, set_error_maker, nullptr, nullptr, nullptr, napi_default, nullptr},
    };
    // The 2 is the length of `properties` and must change with it.
    if (napi_define_properties(env, exports, 2, properties) != napi_ok || !define_lexer_functions(env, exports) ||
        !define_listing_functions(env, exports) || !define_attribute_functions(env, exports) ||
        !define_text_functions(env, exports))
        return nullptr;
    return exports;
}
