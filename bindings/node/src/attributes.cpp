// The attributes of a whole tag, each whole (and its value decoded on request) as the library
// gives it, as Buffers (a value null when it is missing).
#include "attributes.h"

#include <quarvel/quarvel.h>

#include <string>

#include "napi_helpers.h"

namespace {

struct ReaderGuard {
    quarvel_attributes* reader = nullptr;
    ~ReaderGuard() { quarvel_attributes_close(reader); }
};

napi_value buffer_of(napi_env env, const char* bytes, size_t length) {
    napi_value buffer = nullptr;
    void* data = nullptr;
    napi_create_buffer_copy(env, length, length ? bytes : "", &data, &buffer);
    return buffer;
}

// attributes(tag, decode, rules): every attribute of the tag, in order, duplicates included.
napi_value attributes(napi_env env, napi_callback_info info) {
    Arguments args;
    const uint8_t* tag = nullptr;
    size_t length = 0;
    bool decode = false;
    int rules = 0;
    if (!get_arguments(env, info, args) || !get_rules(env, args.values[2], rules)) return nullptr;
    if (!get_bytes(env, args.values[0], tag, length)) return throw_type_error(env, "the tag must be a Buffer or Uint8Array");
    napi_get_value_bool(env, args.values[1], &decode);
    ReaderGuard guard;
    int status = quarvel_attributes_open(&guard.reader);
    if (status == QUARVEL_OK) status = quarvel_attributes_set_rules(guard.reader, rules);
    if (status == QUARVEL_OK) status = quarvel_attributes_feed(guard.reader, length ? tag : nullptr, length, 0);
    if (status != QUARVEL_OK) return throw_error(env, library_error(env, status, ""));
    napi_value list = nullptr;
    napi_create_array(env, &list);
    uint32_t count = 0;
    // Room for any attribute of the tag, whole (and decoded), as the library asks.
    std::string room(decode ? QUARVEL_DECODE_MAX(length) : length, '\0');
    quarvel_attribute attribute;
    while ((status = quarvel_attributes_next_whole(guard.reader, &attribute, &room[0], room.size(), decode)) ==
           QUARVEL_ATTRIBUTE) {
        napi_value pair = nullptr, missing = nullptr;
        napi_get_null(env, &missing);
        napi_create_array_with_length(env, 2, &pair);
        napi_set_element(env, pair, 0, buffer_of(env, attribute.name, attribute.name_length));
        napi_set_element(env, pair, 1,
                         attribute.value != nullptr ? buffer_of(env, attribute.value, attribute.value_length) : missing);
        napi_set_element(env, list, count++, pair);
    }
    if (status != QUARVEL_END) return throw_error(env, library_error(env, status, ""));
    return list;
}

}  // namespace

bool define_attribute_functions(napi_env env, napi_value exports) {
    const napi_property_descriptor functions[] = {
        {"attributes", nullptr, attributes, nullptr, nullptr, nullptr, napi_default, nullptr},
    };
    return napi_define_properties(env, exports, 1, functions) == napi_ok;
}
