// SPDX-License-Identifier: MIT
// joiner.h - cutting a stream of listing bytes into records and joining their tokens.
#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>

#include "join/join_output.h"

// The longest line taken for a record, not counting its line end. A record that quarvel
// writes is far shorter; a longer line is reported and skipped without being kept whole.
inline constexpr std::size_t longest_record = 65536;

// The bad lines reported one by one; the rest are only counted, so that a document given in
// place of a listing does not bury the terminal under a message for each of its lines.
inline constexpr long long shown_bad_lines = 10;

// Joins the records of one listing. The listing comes in pieces of any size through feed();
// lines end with LF or CR LF, and the last one may have no line end at all (finish() takes
// it). Memory stays the same whatever the listing: a line is looked at where it lies in the
// piece, and only a line that spans two pieces is copied, up to longest_record bytes.
class Joiner {
public:
    // `input_name` names the listing in the messages, which go to `messages`.
    Joiner(JoinOutput& output, const char* input_name, std::FILE* messages);
    Joiner(const Joiner&) = delete;
    Joiner& operator=(const Joiner&) = delete;

    void feed(const char* bytes, std::size_t count);
    void finish();
    // After the last piece (finished or not): one line saying how many bad lines were not
    // reported one by one, if any were.
    void report_unshown();

    // Lines that were reported and skipped.
    long long bad_lines() const { return bad_lines_; }
    // Lines that were records and were joined.
    long long records() const { return line_number_ - bad_lines_; }

private:
    void join_line(const char* line, std::size_t length);
    void report_not_a_record();
    void report_too_long();
    void keep_partial(const char* bytes, std::size_t count);

    JoinOutput& output_;
    const char* input_name_;
    std::FILE* messages_;
    long long line_number_ = 0;
    long long bad_lines_ = 0;

    // The start of a line that the last piece did not finish. One byte more than a record
    // leaves room for the CR of a CR LF line end.
    static constexpr std::size_t partial_capacity = longest_record + 1;
    std::unique_ptr<char[]> partial_;
    std::size_t partial_length_ = 0;
    bool has_partial_ = false;
    bool partial_too_long_ = false;
};
