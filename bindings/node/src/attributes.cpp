// The attributes of a whole tag: the reader's parts joined into one name and one value per
// attribute, each value decoded on request, as Buffers (a value null when it is missing).
#include "attributes.h"

#include <quarvel/quarvel.h>

#include <string>

#include "napi_helpers.h"

namespace {

struct ReaderGuard {
    quarvel_attributes* reader = nullptr;
    ~ReaderGuard() { quarvel_attributes_close(reader); }
};

napi_value buffer_of(napi_env env, const std::string& bytes) {
    napi_value buffer = nullptr;
    void* data = nullptr;
    napi_create_buffer_copy(env, bytes.size(), bytes.data(), &data, &buffer);
    return buffer;
}

// Appends the part's value to `value`, decoded or as it stands; a library code on failure.
int append_value(quarvel_attributes* reader, const quarvel_attribute& part, bool decode, std::string& value) {
    if (!decode) {
        value.append(part.value, part.value_length);
        return QUARVEL_OK;
    }
    const size_t had = value.size();
    value.resize(had + QUARVEL_DECODE_MAX(part.value_length));
    size_t written = 0;
    const int status = quarvel_attributes_decode(reader, &part, &value[had], value.size() - had, &written);
    value.resize(status == QUARVEL_OK ? had + written : had);
    return status;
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
    std::string name, value;
    bool has_value = false;
    quarvel_attribute part;
    while ((status = quarvel_attributes_next(guard.reader, &part)) == QUARVEL_ATTRIBUTE) {
        name.append(part.name, part.name_length);
        if (part.value != nullptr) {
            has_value = true;
            const int decoded = append_value(guard.reader, part, decode, value);
            if (decoded != QUARVEL_OK) return throw_error(env, library_error(env, decoded, ""));
        }
        if (part.flags & QUARVEL_TRUNCATED) continue;
        napi_value pair = nullptr, missing = nullptr;
        napi_get_null(env, &missing);
        napi_create_array_with_length(env, 2, &pair);
        napi_set_element(env, pair, 0, buffer_of(env, name));
        napi_set_element(env, pair, 1, has_value ? buffer_of(env, value) : missing);
        napi_set_element(env, list, count++, pair);
        name.clear();
        value.clear();
        has_value = false;
    }
    // A whole tag is fed, so the reader never asks for more.
    if (status != QUARVEL_END) return throw_error(env, library_error(env, status < 0 ? status : QUARVEL_ERROR_INTERNAL, ""));
    return list;
}

}  // namespace

bool define_attribute_functions(napi_env env, napi_value exports) {
    const napi_property_descriptor functions[] = {
        {"attributes", nullptr, attributes, nullptr, nullptr, nullptr, napi_default, nullptr},
    };
    return napi_define_properties(env, exports, 1, functions) == napi_ok;
}
