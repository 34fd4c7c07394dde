// listing.h - the program's listing of a whole input: into a Buffer (listing) or, on a worker
// thread, into a file (listFile).
#pragma once
#include <node_api.h>

// Sets listing and listFile on `exports`.
bool define_listing_functions(napi_env env, napi_value exports);
