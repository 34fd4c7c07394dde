// SPDX-License-Identifier: MIT
#include "join/joiner.h"

#include <cstring>

#include "join/join_record.h"

Joiner::Joiner(JoinOutput& output, const char* input_name, std::FILE* messages)
    : output_(output), input_name_(input_name), messages_(messages),
      partial_(new char[partial_capacity]) {}

void Joiner::feed(const char* bytes, std::size_t count) {
    const char* p = bytes;
    const char* const end = bytes + count;
    if (has_partial_) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        keep_partial(p, static_cast<std::size_t>((lf ? lf : end) - p));
        if (lf == nullptr) return;
        p = lf + 1;
        if (partial_too_long_) {
            ++line_number_;
            report_too_long();
        } else {
            join_line(partial_.get(), partial_length_);
        }
        has_partial_ = partial_too_long_ = false;
        partial_length_ = 0;
    }
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (lf == nullptr) {
            has_partial_ = true;
            keep_partial(p, static_cast<std::size_t>(end - p));
            return;
        }
        join_line(p, static_cast<std::size_t>(lf - p));
        p = lf + 1;
    }
}

void Joiner::finish() {
    if (!has_partial_) return;
    // A last line without a line end is a record like any other.
    feed("\n", 1);
}

void Joiner::keep_partial(const char* bytes, std::size_t count) {
    if (partial_too_long_) return;
    if (count > partial_capacity - partial_length_) {
        partial_too_long_ = true;  // the rest of this line is skipped unseen
        return;
    }
    std::memcpy(partial_.get() + partial_length_, bytes, count);
    partial_length_ += count;
}

void Joiner::join_line(const char* line, std::size_t length) {
    ++line_number_;
    // A token never holds a CR, so a CR at the end is the rest of a CR LF line end.
    if (length != 0 && line[length - 1] == '\r') --length;
    if (length > longest_record) {
        report_too_long();
        return;
    }
    JoinedToken token;
    if (!read_record(line, length, token)) {
        report_not_a_record();
        return;
    }
    output_.put(token.bytes, token.length);
    if (token.line_feed) output_.put_line_feed();
}

// What was joined so far goes out first, so that a message stands where its line would have
// been when both streams end up in the same place.
void Joiner::report_not_a_record() {
    if (++bad_lines_ > shown_bad_lines) return;
    output_.sync();
    std::fprintf(messages_, "ERROR: line %lld of %s is not a record\n", line_number_, input_name_);
}

void Joiner::report_too_long() {
    if (++bad_lines_ > shown_bad_lines) return;
    output_.sync();
    std::fprintf(messages_, "ERROR: line %lld of %s is longer than %zu bytes, not a record\n",
                 line_number_, input_name_, longest_record);
}

void Joiner::report_unshown() {
    const long long unshown = bad_lines_ - shown_bad_lines;
    if (unshown <= 0) return;
    output_.sync();
    if (unshown == 1) {
        std::fprintf(messages_, "ERROR: 1 more line of %s is not a record\n", input_name_);
    } else {
        std::fprintf(messages_, "ERROR: %lld more lines of %s are not records\n", unshown, input_name_);
    }
}
