// lexer_object.h - the addon's lexers: a quarvel_lexer over a file, a descriptor, a Buffer or
// a push input,
// wrapped in a JS object, and the batches of tokens it hands to JS.
#pragma once
#include <node_api.h>

// Sets the lexer functions on `exports`: openPath, openFd, openBytes, openPush, nextBatch, feed,
// finish, close.
bool define_lexer_functions(napi_env env, napi_value exports);
