// attributes.h - the attributes of a whole start tag, by the library's attribute reader.
#pragma once
#include <node_api.h>

// Sets attributes(tag, decode) -> [[name, value], ...] on `exports`.
bool define_attribute_functions(napi_env env, napi_value exports);
