// SPDX-License-Identifier: MIT
// field_writer.h - standard output in large blocks, with the escapes that keep each field on
// its line: \ as \\, tab as \t, LF as \n, CR as \r and a zero byte as \0.
#pragma once
#include <cstddef>
#include <string>

class FieldWriter {
public:
    FieldWriter();
    ~FieldWriter();
    FieldWriter(const FieldWriter&) = delete;
    FieldWriter& operator=(const FieldWriter&) = delete;

    void raw(const char* bytes, std::size_t n);    // as they are
    void raw(char byte);
    void field(const char* bytes, std::size_t n);  // escaped
    void number(long long value);

    // Hands what is held to standard output and flushes it. False, with errno telling why,
    // when a write failed (then and on every later call).
    bool flush();
    bool failed() const { return failed_; }

private:
    void make_room(std::size_t n);

    char* buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

// The same fields escaped into a string: what every line of a tag begins with, made once.
class FieldText {
public:
    void begin() { text_.clear(); }
    void raw(char byte) { text_ += byte; }
    void field(const char* bytes, std::size_t n);
    void number(long long value);
    const char* bytes() const { return text_.data(); }
    std::size_t size() const { return text_.size(); }

private:
    std::string text_;
};
