// SPDX-License-Identifier: MIT
// Push lexers: the caller feeds the input in chunks and says when it is finished.
//
// A push lexer is an ordinary lexer over a read function that serves the bytes fed so far.
// Its reader cannot be told "not yet": a read that finds nothing is the end of the input. The
// runs of simple tokens never read, they take the bytes at hand, which each batch hands over
// first (push_hand_over); only the general reader reads. So the batch asks before each of its
// tokens (may_read_on) and, unless the input is finished, a token is read only when more bytes
// are fed past where it begins than any token can take; until then the lexer answers
// QUARVEL_MORE. The tokens are then those of the whole input,
// however it was cut, and the lexer keeps only what its reader has not taken yet.
#include <cstdlib>
#include <cstring>
#include <new>

#include "api/lexer_handle.h"
#include "api/push_input.h"
#include "tokenizer/byte_input.h"
#include "tokenizer/token_batch.h"
#include "tokenizer/xml_file.h"

struct PushInput {
    unsigned char* bytes = nullptr;  // bytes[begin..end) are fed and not read yet
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t capacity = 0;
    quarvel_offset fed = 0;  // the offset behind the last byte fed: every byte fed, from the offset base
    bool finished = false;
};

// The read function under a push lexer: hands out what was fed and not read yet, 0 once the
// input is finished and all of it was read. The wait for more bytes (may_read_on_fed) means
// that an unfinished input is never found empty; should it be, the read fails, so that the
// lexer reports an error instead of taking it for the end. C linkage, as the interface's read
// functions have, and static, so that its name stays inside the library.
extern "C" {
static std::ptrdiff_t read_fed(void* context, unsigned char* into, std::size_t most) {
    auto& input = *static_cast<PushInput*>(context);
    const std::size_t left = input.end - input.begin;
    if (left == 0) return input.finished ? 0 : -1;
    const std::size_t count = left < most ? left : most;
    std::memcpy(into, input.bytes + input.begin, count);
    input.begin += count;
    if (input.begin == input.end) input.begin = input.end = 0;
    return static_cast<std::ptrdiff_t>(count);
}
}  // extern "C"

namespace {

// The general reader takes at most token_input_most bytes for one token, its look-ahead
// included. The margin that the header promises, past the start of the token handed out last,
// leaves room for that token and the next one.
static_assert(static_cast<std::size_t>(QUARVEL_PUSH_MARGIN) >= 2 * token_input_most,
              "the last token and the next fit in the margin");

// The least room a push lexer's buffer gets, and the size below which it is not shrunk.
constexpr std::size_t least_capacity = 64 * 1024;

// Makes room for `more` bytes behind those not read yet. The bytes left are moved to the
// front when they take at most half the buffer; otherwise the buffer grows to twice what it
// must hold, so that each byte is moved a bounded number of times. A buffer much larger than
// what it must hold (a large chunk was read since) shrinks. False when no memory is left.
bool make_room(PushInput& input, std::size_t more) {
    const std::size_t left = input.end - input.begin;
    if (more > static_cast<std::size_t>(-1) / 8 - left) return false;
    const std::size_t need = left + more;
    const bool oversized = input.capacity > 4 * need + least_capacity;
    if (input.capacity - input.end >= more && !oversized) return true;
    std::size_t capacity = input.capacity;
    if (need > capacity / 2 || oversized) capacity = 2 * need;
    if (capacity < least_capacity) capacity = least_capacity;
    if (input.begin != 0 && left != 0) std::memmove(input.bytes, input.bytes + input.begin, left);
    input.begin = 0;
    input.end = left;
    if (capacity == input.capacity) return true;
    void* bytes = std::realloc(input.bytes, capacity);
    if (bytes == nullptr) return need <= input.capacity;  // a shrink that failed changes nothing
    input.bytes = static_cast<unsigned char*>(bytes);
    input.capacity = capacity;
    return true;
}

// Asked by the batch before the general reader takes a token that begins at `offset`.
bool may_read_on_fed(void* context, std::int64_t offset) {
    const auto& input = *static_cast<const PushInput*>(context);
    return input.finished || input.fed - offset >= static_cast<std::int64_t>(token_input_most);
}

}  // namespace

void push_hand_over(quarvel_lexer& handle) {
    if (handle.push == nullptr || handle.push->begin == handle.push->end) return;
    // Only into an empty reader: the window's bytes go back to the input first, and a refill
    // of an input that still has bytes at hand would move them.
    XML_FILE& source = handle.lexer->source;
    if (!xml_file_give_back(&source) || source.input.next < source.input.end) return;
    byte_input_refill(source.input);
}

bool push_unfinished(const quarvel_lexer& handle) { return handle.push != nullptr && !handle.push->finished; }

void push_shift_offsets(quarvel_lexer& handle, std::int64_t shift) {
    if (handle.push != nullptr) handle.push->fed += shift;
}

void push_input_free(PushInput* input) {
    if (input == nullptr) return;
    std::free(input->bytes);
    delete input;
}

int quarvel_open_push(quarvel_lexer** lexer) {
    return guarded([&] {
        if (lexer == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        *lexer = nullptr;
        auto* input = new (std::nothrow) PushInput;
        if (input == nullptr) return QUARVEL_ERROR_NO_MEMORY;
        const int opened = quarvel_open_function(lexer, read_fed, input);
        if (opened != QUARVEL_OK) {
            push_input_free(input);
            return opened;
        }
        (*lexer)->push = input;
        (*lexer)->may_read_on = may_read_on_fed;
        return QUARVEL_OK;
    });
}

int quarvel_feed(quarvel_lexer* lexer, const void* bytes, size_t size) {
    return guarded([&] {
        if (lexer == nullptr || (bytes == nullptr && size > 0)) return QUARVEL_ERROR_NULL_ARGUMENT;
        if (!push_unfinished(*lexer)) return QUARVEL_ERROR_BAD_ARGUMENT;
        if (size == 0) return QUARVEL_OK;
        PushInput& input = *lexer->push;
        if (!make_room(input, size)) return QUARVEL_ERROR_NO_MEMORY;
        std::memcpy(input.bytes + input.end, bytes, size);
        input.end += size;
        input.fed += static_cast<quarvel_offset>(size);
        return QUARVEL_OK;
    });
}

int quarvel_finish(quarvel_lexer* lexer) {
    return guarded([&] {
        if (lexer == nullptr) return QUARVEL_ERROR_NULL_ARGUMENT;
        if (lexer->push == nullptr) return QUARVEL_ERROR_BAD_ARGUMENT;
        lexer->push->finished = true;
        return QUARVEL_OK;
    });
}
