// SPDX-License-Identifier: MIT
// text_output.h - the text of each input onto standard output, each line behind the input's
// name and a tab when several inputs share it.
#pragma once
#include <cstddef>
#include <string>

class TextOutput {
public:
    TextOutput();

    // The name that begins each line of the input written next (in its field form: \ as \\,
    // tab, LF, CR and a zero byte as \t, \n, \r and \0), or none when `name` is null.
    void begin_input(const char* name);

    // The library's write function: `context` is a TextOutput. 0 when all was written.
    static int write(void* context, const void* bytes, std::size_t size);

    // Flushes standard output. False, with errno telling why, when a write failed (then or
    // before).
    bool flush();

private:
    bool put(const char* bytes, std::size_t n);

    std::string prefix_;
    bool prefixed_ = false;
    bool at_line_start_ = true;
    int error_ = 0;  // the errno of the first failed write
};
