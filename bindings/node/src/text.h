// text.h - the text a reader sees in a page, as quarvel-text writes it: into a Buffer (text)
// or, on a worker thread, into a Buffer handed back through a Promise (textFile).
#pragma once
#include <node_api.h>

// Sets text and textFile on `exports`.
bool define_text_functions(napi_env env, napi_value exports);
