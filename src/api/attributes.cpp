// SPDX-License-Identifier: MIT
// The attribute reader and the reference decoder of the C interface.
// First cut: the declarations are served, every tag reads as having no attributes.
#include <new>

#include "quarvel/quarvel.h"

struct quarvel_attributes {
    int unused = 0;
};

int quarvel_attributes_open(quarvel_attributes** reader) {
    if (reader == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
    *reader = new (std::nothrow) quarvel_attributes();
    return *reader == nullptr ? QUARVEL_ERROR_NO_MEMORY : QUARVEL_OK;
}

void quarvel_attributes_close(quarvel_attributes* reader) { delete reader; }

int quarvel_attributes_feed(quarvel_attributes* reader, const void* bytes, size_t length, unsigned) {
    if (reader == nullptr || (bytes == nullptr && length > 0)) return QUARVEL_ERROR_NULL_ARGUMENT;
    return QUARVEL_OK;
}

int quarvel_attributes_next(quarvel_attributes* reader, quarvel_attribute* attribute) {
    if (reader == nullptr || attribute == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
    return QUARVEL_END;
}

int quarvel_attributes_element(const quarvel_attributes* reader, const char** name, size_t* length) {
    if (reader == nullptr || name == nullptr || length == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
    *name = "";
    *length = 0;
    return QUARVEL_OK;
}

int quarvel_decode(const void* bytes, size_t length, char* out, size_t size, size_t* written) {
    if (written == nullptr || (bytes == nullptr && length > 0) || (out == nullptr && size > 0))
        return QUARVEL_ERROR_NULL_ARGUMENT;
    *written = 0;
    return QUARVEL_ERROR_INTERNAL;
}

int quarvel_attributes_decode(quarvel_attributes* reader, const quarvel_attribute* attribute, char* out,
                              size_t size, size_t* written) {
    if (reader == nullptr || attribute == nullptr || written == nullptr || (out == nullptr && size > 0))
        return QUARVEL_ERROR_NULL_ARGUMENT;
    *written = 0;
    return QUARVEL_ERROR_INTERNAL;
}
