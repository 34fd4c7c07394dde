// SPDX-License-Identifier: MIT
// reader_fuzzer.cpp - XML_fgets over arbitrary bytes, with the reader's whole contract checked
// on every call.
//
// The first three bytes of a fuzz input choose the capacities, the rest is what is read:
//   byte 0 % 8  0: one capacity 2..17 (byte 1)        1: one capacity 2..4096 (bytes 1, 2)
//               2: capacity 4096                       3: one capacity 2..257 (byte 1)
//               4: capacities 2..4096 that change at every call (a schedule of 8 from the
//                  rest of the header and the data)
//               5: a schedule where 2 and 3 are frequent, so a comment goes on into calls
//                  of capacity 2 or 3
//               6: the schedule of 5 with a few calls of capacity <= 1 or a null buffer mixed in
//               7: only calls of capacity <= 1 or a null buffer first (none may read anything),
//                  then one capacity 2..4096 for the rest
// The token buffer of each call is a fresh heap array of exactly `capacity` bytes, so that
// the address sanitizer sees any write past it.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "program/token_state.h"
#include "program/xml_fgets.h"
#include "tokenizer/xml_file.h"

namespace {

constexpr std::size_t header_bytes = 3;
constexpr int schedule_length = 8;
constexpr int null_buffer = INT_MIN + 1;  // a schedule entry: a call with no buffer at all

struct Plan {
    int fixed = 4096;          // the capacity of every call when there is no schedule
    int tiny_first = 0;        // calls of capacity <= 1 before the real ones (mode 7)
    bool scheduled = false;
    int schedule[schedule_length] = {};
};

int tiny_capacity(unsigned b) {
    static const int tiny[] = {1, 0, -1, -2, INT_MIN, null_buffer, 1, -4096};
    return tiny[b % 8];
}

Plan plan_for(const std::uint8_t* h, const std::uint8_t* data, std::size_t size) {
    Plan p;
    const unsigned wide = (static_cast<unsigned>(h[1]) << 8) | h[2];
    auto byte_at = [&](int i) -> unsigned { return static_cast<std::size_t>(i) < size ? data[i] : 0x5A ^ i; };
    switch (h[0] % 8) {
        case 0: p.fixed = 2 + h[1] % 16; break;
        case 1: p.fixed = 2 + static_cast<int>(wide % 4095); break;
        case 2: p.fixed = 4096; break;
        case 3: p.fixed = 2 + h[1]; break;
        case 4:
            p.scheduled = true;
            for (int i = 0; i < schedule_length; ++i) {
                p.schedule[i] = 2 + static_cast<int>(((byte_at(i) << 8) ^ (h[1] * (i + 1)) ^ h[2]) % 4095);
            }
            break;
        case 5:
        case 6:
            p.scheduled = true;
            for (int i = 0; i < schedule_length; ++i) {
                const unsigned b = (h[1] >> (i % 8) & 1) ? byte_at(i) : h[2] + i;
                p.schedule[i] = b % 4 == 0 ? 2 + static_cast<int>(b >> 2) % 64 : 2 + static_cast<int>(b % 2);
                if (h[0] % 8 == 6 && (h[1] ^ h[2]) % schedule_length == i) p.schedule[i] = tiny_capacity(b >> 2);
            }
            break;
        case 7:
            p.tiny_first = 1 + h[1] % 4;
            p.fixed = 2 + static_cast<int>(wide % 4095);
            break;
    }
    return p;
}

// Everything one run learns from the calls, for the checks that look across calls.
struct Run {
    std::string joined;           // the bytes of every token, in order
    std::vector<bool> from_tag;   // per byte of `joined`: it came from a tag token
    bool prev_real = false;       // the previous call had a buffer and a capacity >= 2
    bool prev_truncated = false;
    bool at_eof = false;
    bool had_tiny = false;        // a call of capacity <= 1 or without a buffer was made
};

// A call with capacity <= 1 or no buffer: it must return 0, flag the token truncated, not
// continued and not a tag, write buffer[0] only for capacity 1, and take no byte.
void tiny_call(int capacity, XML_FILE* file, long long call) {
    const bool no_buffer = capacity == null_buffer;
    if (no_buffer) capacity = 4096;
    unsigned char guard[2] = {0xEE, 0xEE};
    char* buffer = no_buffer ? nullptr : reinterpret_cast<char*>(guard);
    const int pos = file->pos, limit = file->limit;
    const long offset = std::ftell(file->stream);
    const int n = XML_fgets(buffer, capacity, file);
    FUZZ_CHECK(n == 0, "a tiny call returns 0", call);
    FUZZ_CHECK(xml_truncated == 1 && xml_continued == 0 && xml_is_tag == 0,
               "a tiny call is flagged truncated, not continued, not a tag", call);
    FUZZ_CHECK(file->pos == pos && file->limit == limit && std::ftell(file->stream) == offset,
               "a tiny call reads nothing", call);
    if (!no_buffer) {
        FUZZ_CHECK(guard[0] == (capacity == 1 ? 0 : 0xEE), "buffer[0] is written only for capacity 1", call);
        FUZZ_CHECK(guard[1] == 0xEE, "a tiny call writes at most buffer[0]", call);
    }
}

// A call with a buffer of `capacity` >= 2 bytes: checks the token on its own and against the
// call before it, and keeps its bytes for the checks at the end.
void real_call(int capacity, XML_FILE* file, Run& run, long long call) {
    std::vector<char> buffer(static_cast<std::size_t>(capacity));
    const int n = XML_fgets(buffer.data(), capacity, file);
    FUZZ_CHECK(n >= 0 && n <= capacity - 1, "0 <= n <= capacity - 1", call);
    const char* t = buffer.data();
    FUZZ_CHECK(t[n] == 0, "a zero byte is stored behind the token", call);
    for (int f : {xml_in_tag, xml_is_tag, xml_truncated, xml_continued, xml_in_comment, xml_at_eof}) {
        FUZZ_CHECK(f == 0 || f == 1, "every flag holds 0 or 1", call);
    }
    FUZZ_CHECK(!(xml_is_tag && xml_in_comment), "a comment is not also reported as a tag", call);
    FUZZ_CHECK(std::memchr(t, '\r', static_cast<std::size_t>(n)) == nullptr, "no CR in a token", call);
    FUZZ_CHECK(n == 0 || std::memchr(t, '\n', static_cast<std::size_t>(n - 1)) == nullptr,
               "a line feed only as the token's last byte", call);
    if (!xml_is_tag && !xml_in_comment) {
        FUZZ_CHECK(std::memchr(t, '<', static_cast<std::size_t>(n)) == nullptr, "a text token holds no '<'", call);
    }
    if (run.prev_real) {
        FUZZ_CHECK(xml_continued == (run.prev_truncated ? 1 : 0),
                   "a token continues exactly when the one before it was cut", call);
    }
    // How a token begins is told only for runs of real calls: a tiny call flags its empty
    // token truncated, so the next token counts as continuing whatever came before.
    if (n > 0 && !xml_continued && !run.had_tiny) {
        if (xml_is_tag) FUZZ_CHECK(t[0] == '<', "a tag starts with '<'", call);
        if (xml_in_comment) FUZZ_CHECK(std::memcmp(t, "<!--", 4) == 0, "a comment starts with \"<!--\"", call);
    }
    if (n == 0 && !run.had_tiny) {
        FUZZ_CHECK(xml_at_eof || (!xml_is_tag && !xml_in_comment && xml_continued),
                   "an empty token is the end of input or the rest of a cut text", call);
    }
    if (n > 0) {
        FUZZ_CHECK(!xml_at_eof, "a token with bytes is not the end of input", call);
    }
    if (run.at_eof) FUZZ_CHECK(n == 0 && xml_at_eof, "the end of input repeats on every later call", call);

    run.joined.append(t, static_cast<std::size_t>(n));
    run.from_tag.insert(run.from_tag.end(), static_cast<std::size_t>(n), xml_is_tag != 0);
    run.prev_real = true;
    run.prev_truncated = xml_truncated != 0;
    if (xml_at_eof) run.at_eof = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < header_bytes) return 0;
    const std::uint8_t* data = bytes + header_bytes;
    const std::size_t length = size - header_bytes;
    const Plan plan = plan_for(bytes, data, length);
    const std::string want = with_line_feeds(data, length);

    XML_FILE* file = XML_attach(input_stream(data, length));
    FUZZ_CHECK(file != nullptr, "the source is attached", 0);
    Run run;
    // The first call after XML_attach continues nothing, unless tiny calls came before it.
    run.prev_real = plan.tiny_first == 0;
    // Every real call takes a byte, returns the empty rest of a text cut before a '<' (and
    // the next call takes that '<'), or reports the end: twice the bytes plus a few suffice.
    const long long real_calls_allowed = 2 * static_cast<long long>(length) + 16;
    long long call = 0, real_calls = 0;
    std::vector<std::int64_t> starts;  // the line of each real call, at the offset where it began
    std::vector<std::size_t> offsets;
    for (int i = 0; i < plan.tiny_first; ++i) tiny_call(tiny_capacity(bytes[2] + i), file, call++);
    // Tiny calls right after XML_attach leave no comment or tag open, so the token after them
    // is plain text marked continued, and every rule holds from there on.
    while (!run.at_eof && real_calls < real_calls_allowed) {
        const int capacity = plan.scheduled ? plan.schedule[call % schedule_length] : plan.fixed;
        if (capacity <= 1) {
            tiny_call(capacity, file, call++);
            run.prev_real = false;
            run.had_tiny = true;
            continue;
        }
        offsets.push_back(run.joined.size());
        real_call(capacity, file, run, call++);
        starts.push_back(xml_line);
        ++real_calls;
    }
    FUZZ_CHECK(run.at_eof, "the end of input is reached within twice the bytes in calls", call);
    for (int capacity : {2, 3, 4096}) {
        offsets.push_back(run.joined.size());
        real_call(capacity, file, run, call++);
        starts.push_back(xml_line);
    }
    XML_release(file);

    // Nothing is lost: the tokens joined give back the input with its line ends as line
    // feeds, where only a line feed inside a tag (not a comment) may have become a blank.
    FUZZ_CHECK(run.joined.size() == want.size(), "the tokens joined are as long as the input", run.joined.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (run.joined[i] == want[i]) continue;
        FUZZ_CHECK(want[i] == '\n' && run.joined[i] == ' ' && run.from_tag[i],
                   "the tokens joined give back the input", i);
    }
    // Each token's line is 1 plus the line ends of the input before it.
    std::size_t next = 0;
    std::int64_t line = 1;
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        for (; next < offsets[k]; ++next) line += want[next] == '\n';
        FUZZ_CHECK(starts[k] == line, "a token's line is 1 plus the line ends before it", k);
    }
    return 0;
}
