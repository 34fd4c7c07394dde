// SPDX-License-Identifier: MIT
// The version and the texts of the error codes.
#include "quarvel/quarvel.h"

// Nothing here takes a lexer or keeps state, so these calls can come at any time and in any order.
unsigned quarvel_version_number(void) { return QUARVEL_VERSION_NUMBER; }

const char* quarvel_version_string(void) { return QUARVEL_VERSION_STRING; }

const char* quarvel_error_message(int code) {
    // Success is not only zero: quarvel_record returns the record's length, so a result of 57 is
    // no error either.
    if (code >= 0) return "no error";
    switch (code) {
    case QUARVEL_ERROR_NULL_ARGUMENT: return "a required pointer is null";
    // Also given for a call at the wrong time, such as feeding a push lexer already finished.
    case QUARVEL_ERROR_BAD_ARGUMENT: return "an argument is out of range";
    case QUARVEL_ERROR_BAD_DESCRIPTOR: return "the file descriptor is not open";
    case QUARVEL_ERROR_NO_MEMORY: return "not enough memory";
    case QUARVEL_ERROR_READ: return "reading the input failed";
    case QUARVEL_ERROR_WRITE: return "writing the output failed";
    case QUARVEL_ERROR_BUFFER_TOO_SMALL: return "the buffer is too small for the record";
    case QUARVEL_ERROR_INTERNAL: return "internal error";
    case QUARVEL_ERROR_OPEN: return "the file could not be opened";
    // Not a failure: a push lexer answers this until more is fed or quarvel_finish is called.
    case QUARVEL_MORE: return "more input is needed first";
    // Unlisted negative codes end here, so the result is never null.
    default: return "unknown error";
    }
}
