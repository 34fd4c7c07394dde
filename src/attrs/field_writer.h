// SPDX-License-Identifier: MIT
// field_writer.h - standard output in large blocks, with the escapes that keep each field on
// its line: \ as \\, tab as \t, LF as \n, CR as \r and a zero byte as \0.
// A listing writes a few short fields per attribute, so the writer is a pointer into the
// output sink's block: a field that fits is copied there inline, and only a full block goes
// back to the sink (which hands long outputs to its writer thread, as quarvel's do).
#pragma once
#include <cstddef>
#include <cstring>
#include <memory>

#include "listing/output_sink.h"
#include "listing/record_writer.h"

// Copies n bytes to `out` with their escapes, which needs room for 2 * n bytes; returns the
// end. Reads no byte outside bytes[0..n), writes none past the end it returns.
char* put_escaped(char* out, const char* bytes, std::size_t n);

class FieldWriter {
public:
    FieldWriter();
    FieldWriter(const FieldWriter&) = delete;
    FieldWriter& operator=(const FieldWriter&) = delete;

    // as they are
    void raw(const char* bytes, std::size_t n) {
        if (n > room()) {
            raw_in_pieces(bytes, n);
            return;
        }
        std::memcpy(at_, bytes, n);
        at_ += n;
    }
    // The same, for bytes whose buffer holds padded_most bytes from `bytes` on at least: a
    // copy that short is one of a fixed size, which takes no call.
    static constexpr std::size_t padded_most = 32;
    void raw_padded(const char* bytes, std::size_t n) {
        if (n > padded_most || room() < padded_most) {
            raw(bytes, n);
            return;
        }
        std::memcpy(at_, bytes, padded_most);
        at_ += n;
    }
    void raw(char byte) {
        if (at_ == end_) make_room(1);
        *at_++ = byte;
    }
    // escaped
    void field(const char* bytes, std::size_t n) {
        if (n > field_most_inline || 2 * n > room()) {
            field_in_pieces(bytes, n);
            return;
        }
        at_ = put_escaped(at_, bytes, n);
    }

    // A whole line at once: `prefix` as it is (from a buffer padded as for raw_padded), then
    // the name escaped and, when `value` is not null, a tab and the value escaped, then LF.
    void line(const char* prefix, std::size_t prefix_size, const char* name, std::size_t name_length,
              const char* value, std::size_t value_length) {
        // Room for the fixed copy of the prefix, every byte escaped, the tab and the LF.
        const std::size_t most = padded_most + prefix_size + 2 * (name_length + value_length) + 2;
        if (prefix_size > padded_most || name_length > field_most_inline || value_length > field_most_inline ||
            most > room()) {
            line_in_pieces(prefix, prefix_size, name, name_length, value, value_length);
            return;
        }
        // A local pointer: the stores through it cannot be taken for stores to at_.
        char* at = at_;
        std::memcpy(at, prefix, padded_most);
        at = put_escaped(at + prefix_size, name, name_length);
        if (value != nullptr) {
            *at++ = '\t';
            at = put_escaped(at, value, value_length);
        }
        *at++ = '\n';
        at_ = at;
    }

    // Hands what is held to standard output and flushes it. False, with errno telling why,
    // when a write failed (then and on every later call).
    bool flush();
    // True once a write failed: the listing may stop, nothing more reaches the output.
    bool failed() const { return failed_ || sink_.failed(); }

private:
    // A field longer than this is escaped in stretches through the block's ends.
    static constexpr std::size_t field_most_inline = OutputSink::record_room / 4;

    std::size_t room() const { return static_cast<std::size_t>(end_ - at_); }
    // Commits what was written and takes a place with room for n bytes at least (at most
    // OutputSink::record_room).
    [[gnu::noinline]] void make_room(std::size_t n);
    void take_room(std::size_t n);
    [[gnu::noinline]] void raw_in_pieces(const char* bytes, std::size_t n);
    [[gnu::noinline]] void field_in_pieces(const char* bytes, std::size_t n);
    [[gnu::noinline]] void line_in_pieces(const char* prefix, std::size_t prefix_size, const char* name,
                                          std::size_t name_length, const char* value, std::size_t value_length);

    OutputSink sink_;
    char* at_;   // where the next byte goes, in the sink's block
    char* end_;  // the end of the room the sink gave
    bool failed_ = false;
    int error_ = 0;
};

// What every line of a tag begins with: the input's name when it is shown, the tag's line and
// its element, each escaped with its tab. The name is escaped once per input, the rest once
// per tag, into a buffer that is sized for the longest element once; it holds
// FieldWriter::padded_most bytes at least, for FieldWriter::raw_padded.
class LinePrefix {
public:
    // shown_name null: the lines begin with the line number.
    LinePrefix(const char* shown_name, std::size_t element_most);
    void set_tag(long long line, const char* element, std::size_t length);
    const char* bytes() const { return text_.get(); }
    std::size_t size() const { return size_; }

private:
    std::unique_ptr<char[]> text_;
    std::size_t name_size_ = 0;  // the shown name's part, kept from tag to tag
    long long line_ = 0;         // the line of the tag before, in digits_
    LineDigits digits_;
    std::size_t size_ = 0;
};
