// SPDX-License-Identifier: MIT
// attrs_listing.cpp - the token loop: each tag's pieces fed to the attribute reader as they
// come, each attribute written as its parts come, so no tag or value is ever held whole.
// Under the HTML and XML rules the lexer finds most tags' attributes as it lexes them, and
// the reader hands those out without a second walk over the tag.
#include "attrs/attrs_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "attrs/attrs_pipeline.h"
#include "quarvel/quarvel.h"

namespace {

constexpr unsigned char ascii_lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool same_ascii_case_blind(const char* a, std::size_t n, const std::string& b) {
    if (n != b.size()) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (ascii_lower(static_cast<unsigned char>(a[i])) != ascii_lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool any_matches(const std::vector<std::string>& names, const char* a, std::size_t n) {
    for (const std::string& name : names) {
        if (same_ascii_case_blind(a, n, name)) return true;
    }
    return false;
}

// One input's run: the state of the tag and attribute at hand between their parts. Its tags
// come from the lexer's batches (tag_piece), or copied on the listing thread (take).
class AttrsRun final : public PieceTaker {
public:
    AttrsRun(const char* name, const char* shown_name, const AttrsOptions& options, FieldWriter& out,
             quarvel_lexer* lexer, quarvel_attributes* reader)
        : name_(name), options_(options), out_(out), lexer_(lexer), reader_(reader),
          decoded_(QUARVEL_DECODE_MAX(static_cast<std::size_t>(QUARVEL_TOKEN_MAX))),
          prefix_(shown_name, QUARVEL_ELEMENT_MAX) {
        for (const std::string& a : options.attributes) name_most_ = std::max(name_most_, a.size());
        held_name_.reset(new char[name_most_ + 1]);
    }

    void tag_piece(const quarvel_span& token);
    void take(const CopiedPiece& piece) override;
    bool failed() const override { return out_.failed(); }
    bool element_may_be_wanted(const char* element, std::size_t length) const override {
        return options_.elements.empty() || (element != nullptr && any_matches(options_.elements, element, length));
    }

private:
    int element(const char** element, std::size_t* length) const;
    void begin_tag(quarvel_line_number line);
    void feed_as_own_tag(const char* bytes, std::size_t length, unsigned flags, quarvel_line_number line);
    void list_fed_parts();
    void part(const quarvel_attribute& a);
    void begin_line();
    void set_prefix(const char* element, std::size_t length);
    [[gnu::noinline]] void make_prefix();
    void value_bytes(const quarvel_attribute& a);
    [[gnu::noinline]] void decoded_value(const quarvel_attribute& a);
    std::size_t decode(const quarvel_attribute& a);
    void whole_attribute(const quarvel_attribute& a);
    bool element_wanted();

    const char* name_;
    const AttrsOptions& options_;
    FieldWriter& out_;
    quarvel_lexer* lexer_;
    quarvel_attributes* reader_;
    std::vector<char> decoded_;
    std::size_t name_most_ = 0;  // the longest -a name: a longer name matches none

    quarvel_line_number tag_line_ = 0;
    LinePrefix prefix_;                   // the beginning of each line of the tag at hand
    quarvel_line_number prefix_line_ = -1;  // the tag it was made for (-1: none)
    int element_state_ = 0;  // of the tag at hand: 0 not known yet, 1 wanted, -1 not
    // Of the attribute at hand: whether its line is being written, whether it is skipped,
    // whether its value has begun, and its name so far while an -a filter waits for it.
    bool writing_ = false;
    bool skipping_ = false;
    bool value_begun_ = false;
    std::unique_ptr<char[]> held_name_;  // its first bytes, one past the longest -a name
    std::size_t held_name_size_ = 0;
    std::size_t held_name_length_ = 0;

    // Of the copied tag at hand, whose attributes the lexer found: its element's name (null
    // for one fed to the reader).
    const char* copied_element_ = nullptr;
    std::size_t copied_element_length_ = 0;
    // Whether the reader was fed bytes since the last copied tag the lexer found attributes for.
    bool reader_fed_ = true;
};

int AttrsRun::element(const char** element, std::size_t* length) const {
    if (copied_element_ != nullptr) {
        *element = copied_element_;
        *length = copied_element_length_;
        return QUARVEL_OK;
    }
    return quarvel_attributes_element(reader_, element, length);
}

bool AttrsRun::element_wanted() {
    if (element_state_ != 0) return element_state_ > 0;
    const char* element = nullptr;
    std::size_t length = 0;
    if (this->element(&element, &length) == 1) {
        std::fprintf(stderr, "quarvel-attrs: %s:%lld: element name longer than %d bytes, listed by its first %d\n",
                     name_, tag_line_, QUARVEL_ELEMENT_MAX, QUARVEL_ELEMENT_MAX);
    }
    element_state_ = options_.elements.empty() || any_matches(options_.elements, element, length) ? 1 : -1;
    // The element at hand: what the lines of a wanted tag begin with is made now, once.
    if (element_state_ > 0) set_prefix(element, length);
    return element_state_ > 0;
}

void AttrsRun::set_prefix(const char* element, std::size_t length) {
    prefix_.set_tag(tag_line_, element, length);
    prefix_line_ = tag_line_;
}

// The lines' beginning for a tag whose element was not asked for yet.
void AttrsRun::make_prefix() {
    const char* element = nullptr;
    std::size_t length = 0;
    this->element(&element, &length);
    set_prefix(element, length);
}

inline void AttrsRun::begin_line() {
    if (prefix_line_ != tag_line_) make_prefix();
    out_.raw_padded(prefix_.bytes(), prefix_.size());
    writing_ = true;
}

inline void AttrsRun::value_bytes(const quarvel_attribute& a) {
    if (!value_begun_) {
        out_.raw('\t');
        value_begun_ = true;
    }
    if (options_.decode) {
        decoded_value(a);
    } else {
        out_.field(a.value, a.value_length);
    }
}

// The value's bytes decoded into decoded_; returns how many.
std::size_t AttrsRun::decode(const quarvel_attribute& a) {
    const std::size_t most = QUARVEL_DECODE_MAX(a.value_length);
    if (decoded_.size() < most) decoded_.resize(most);
    std::size_t written = 0;
    quarvel_attributes_decode(reader_, &a, decoded_.data(), decoded_.size(), &written);
    return written;
}

void AttrsRun::decoded_value(const quarvel_attribute& a) { out_.field(decoded_.data(), decode(a)); }

// A new tag: its line, and nothing known yet of its element or its lines' beginning.
void AttrsRun::begin_tag(quarvel_line_number line) {
    tag_line_ = line;
    element_state_ = 0;
    prefix_line_ = -1;
}

// An attribute in one part, as most are: its line is written at once.
void AttrsRun::whole_attribute(const quarvel_attribute& a) {
    if (!element_wanted()) return;
    if (!options_.attributes.empty() &&
        (a.name_length > name_most_ || !any_matches(options_.attributes, a.name, a.name_length)))
        return;
    const char* value = a.value;
    std::size_t value_length = a.value_length;
    if (value != nullptr && options_.decode) {
        value_length = decode(a);
        value = decoded_.data();
    }
    if (prefix_line_ != tag_line_) make_prefix();
    out_.line(prefix_.bytes(), prefix_.size(), a.name, a.name_length, value, value_length);
}

void AttrsRun::part(const quarvel_attribute& a) {
    const bool first = (a.flags & QUARVEL_CONTINUED) == 0;
    const bool last = (a.flags & QUARVEL_TRUNCATED) == 0;
    if (first && last) {
        whole_attribute(a);
        return;
    }
    if (first) {
        writing_ = skipping_ = value_begun_ = false;
        held_name_size_ = held_name_length_ = 0;
        if (!element_wanted()) skipping_ = true;
    }
    if (!skipping_ && !writing_) {
        if (options_.attributes.empty()) {
            begin_line();
        } else {
            // The name is held, up to one byte past the longest wanted, until it is whole.
            held_name_length_ += a.name_length;
            const std::size_t take = std::min(a.name_length, name_most_ + 1 - held_name_size_);
            if (take > 0) std::memcpy(held_name_.get() + held_name_size_, a.name, take);
            held_name_size_ += take;
            if (a.value != nullptr || last) {
                if (held_name_length_ <= name_most_ &&
                    any_matches(options_.attributes, held_name_.get(), held_name_size_)) {
                    begin_line();
                    out_.field(held_name_.get(), held_name_size_);
                    if (a.value != nullptr) value_bytes(a);
                } else {
                    skipping_ = true;
                }
                if (last && writing_) out_.raw('\n');
            }
            return;
        }
    } else if (!writing_) {
        return;  // skipped
    }
    out_.field(a.name, a.name_length);
    if (a.value != nullptr) value_bytes(a);
    if (last) out_.raw('\n');
}

void AttrsRun::tag_piece(const quarvel_span& token) {
    const unsigned flags = token.flags;
    if (end_tags.of_end_tag(token)) return;
    if ((flags & QUARVEL_CONTINUED) == 0) begin_tag(token.line);
    if (quarvel_attributes_feed_span(reader_, lexer_, &token) != QUARVEL_OK)
        feed_as_own_tag(token.bytes, token.length, flags, token.line);
    list_fed_parts();
}

// A piece that goes on from no cut tag (never from quarvel_next): a tag of its own.
void AttrsRun::feed_as_own_tag(const char* bytes, std::size_t length, unsigned flags, quarvel_line_number line) {
    begin_tag(line);
    quarvel_attributes_feed(reader_, bytes, length, flags & ~QUARVEL_CONTINUED);
}

void AttrsRun::list_fed_parts() {
    quarvel_attribute a;
    while (quarvel_attributes_next(reader_, &a) == QUARVEL_ATTRIBUTE) part(a);
}

// A piece copied on the listing thread: read as tag_piece reads it from the lexer.
void AttrsRun::take(const CopiedPiece& piece) {
    const unsigned flags = piece.flags;
    if ((flags & QUARVEL_CONTINUED) == 0) begin_tag(piece.line);
    if (piece.attributes >= 0) {
        // The reader's decoder starts over, as at any tag fed, and a piece that goes on from
        // this tag is refused.
        if (reader_fed_) {
            quarvel_attributes_feed(reader_, nullptr, 0, 0);
            reader_fed_ = false;
        }
        copied_element_ = piece.bytes + 1;
        copied_element_length_ = piece.element_end - 1;
        for (int i = 0; i < piece.attributes; ++i) part(piece.attribute(i));
        return;
    }
    copied_element_ = nullptr;
    reader_fed_ = true;
    if (quarvel_attributes_feed(reader_, piece.bytes, piece.length, flags) != QUARVEL_OK)
        feed_as_own_tag(piece.bytes, piece.length, flags, piece.line);
    list_fed_parts();
}

}  // namespace

ListingResult list_attributes(std::FILE* in, const char* name, const char* shown_name,
                              const AttrsOptions& options, FieldWriter& out) {
    quarvel_lexer* lexer = nullptr;
    quarvel_attributes* reader = nullptr;
    // The descriptor, not the stream: its reads fill the lexer's whole read-ahead, where the
    // tokens are lexed in runs; the stream is read by nobody else. No read-ahead thread: its
    // blocks would be most of the memory a listing of attributes takes.
    if (quarvel_open_fd(&lexer, fileno(in)) != QUARVEL_OK || quarvel_set_threads(lexer, 0) != QUARVEL_OK ||
        quarvel_attributes_open(&reader) != QUARVEL_OK ||
        quarvel_set_rules(lexer, options.rules) != QUARVEL_OK ||
        quarvel_attributes_set_rules(reader, options.rules) != QUARVEL_OK) {
        quarvel_attributes_close(reader);
        quarvel_close(lexer);
        errno = ENOMEM;
        return ListingResult::read_failed;
    }
    AttrsRun run(name, shown_name, options, out, lexer, reader);
    // Tokens in batches: their bytes stay where the lexer has them until the next call. A
    // long input goes on with a listing thread beside the lexer.
    std::vector<quarvel_span> spans(256);
    quarvel_offset alone_until = QUARVEL_ATTRS_THREAD ? attrs_alone_bytes : -1;
    int status;
    while ((status = quarvel_next_batch_attributes(lexer, spans.data(), spans.size())) > 0) {
        for (int i = 0; i < status; ++i) {
            if (spans[i].kind == QUARVEL_TAG) run.tag_piece(spans[i]);
        }
        if (out.failed()) break;
        if (alone_until >= 0 && spans[status - 1].offset >= alone_until) {
            if (list_beside(lexer, options.rules != QUARVEL_RULES_LISTING, run, &status)) break;
            alone_until = -1;
        }
    }
    const int read_error = quarvel_errno(lexer);
    quarvel_attributes_close(reader);
    quarvel_close(lexer);
    if (out.failed()) return ListingResult::write_failed;
    if (status == QUARVEL_ERROR_READ) {
        errno = read_error != 0 ? read_error : EIO;
        return ListingResult::read_failed;
    }
    // A batch refused for want of memory (its records, on the first call) ends the listing
    // short of the input's end: that is a failure, not an input that has ended.
    if (status < 0) {
        errno = status == QUARVEL_ERROR_NO_MEMORY ? ENOMEM : EIO;
        return ListingResult::read_failed;
    }
    return ListingResult::listed;
}
