// SPDX-License-Identifier: MIT
#include "tokenizer/lexer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tokenizer/byte_class.h"
#include "tokenizer/byte_scans.h"
#include "tokenizer/markup_reader.h"
#include "tokenizer/simple_token.h"
#include "tokenizer/window_stops.h"

namespace {

constexpr int end_of_input = -1;
constexpr int no_ending = -2;  // the token ends without a byte appended

}  // namespace

// The marks for `capacity`, in 64 bits so that no capacity overflows. A listing asks with one
// capacity throughout, so the last answer is kept.
const LengthMarks& lexer_marks(Lexer& lexer, int capacity) {
    LengthMarks& marks = lexer.marks;
    if (capacity != marks.capacity) {
        const std::int64_t c = capacity;
        const std::int64_t two_thirds = (2 * c) / 3;
        // Every byte of a simple token is stored short of the cut mark, of the length limit
        // and of a comment's last bytes, so no rule that counts bytes can act on it.
        const std::int64_t uncut = std::min<std::int64_t>(two_thirds + 1, c - 4);
        const std::int64_t simple = std::min<std::int64_t>(uncut, 4 * xml_window_bytes);
        marks = LengthMarks{capacity, c - 1, two_thirds, (6 * c) / 7, static_cast<int>(simple),
                            static_cast<int>(std::max<std::int64_t>(uncut, 0))};
    }
    return marks;
}

namespace {

// Tracks, over the bytes of the current tag token, whether a "<!--#" directive is open, that
// is, not yet followed by its "-->". A '>' that completes the "-->" of an open directive does
// not end the tag. The state is brought up to date only when a '>' asks for it, and the bytes
// are searched for the next '<' or '>' that may change it, so a tag of many directives costs
// little more than any other tag.
class DirectiveScan {
public:
    explicit DirectiveScan(int first) : scanned_(first) {}

    bool open_after(const char* buffer, int n) {
        while (scanned_ < n) {
            const auto left = static_cast<std::size_t>(n - scanned_);
            if (!in_directive_) {
                // Only the first byte of "<!--#" is a '<', so an opener starts at some '<'.
                const void* lt = std::memchr(buffer + scanned_, '<', left);
                if (lt == nullptr) {
                    scanned_ = n;
                    break;
                }
                const int at = static_cast<int>(static_cast<const char*>(lt) - buffer);
                if (n - at < 5) {  // too few bytes yet to tell: look again when more are in
                    scanned_ = at;
                    break;
                }
                if (std::memcmp(buffer + at, "<!--#", 5) == 0) {
                    in_directive_ = true;
                    body_start_ = at + 5;
                    scanned_ = at + 5;
                } else {
                    scanned_ = at + 1;
                }
            } else {
                // The directive closes at the first '>' behind two dashes of its own.
                const void* gt = std::memchr(buffer + scanned_, '>', left);
                if (gt == nullptr) {
                    scanned_ = n;
                    break;
                }
                const int at = static_cast<int>(static_cast<const char*>(gt) - buffer);
                if (at - 2 >= body_start_ && buffer[at - 1] == '-' && buffer[at - 2] == '-') in_directive_ = false;
                scanned_ = at + 1;
            }
        }
        return in_directive_;
    }

private:
    int scanned_;
    int body_start_ = 0;  // where the open directive's own bytes begin
    bool in_directive_ = false;
};

// Parity of the double quotes among the bytes of the current token, counted on demand:
// only a blank past the two-thirds mark asks, and each byte is counted once.
class QuoteParity {
public:
    bool odd_after(const char* buffer, int n) {
        // Counted in one loop without a branch, which the compiler does in vector registers.
        unsigned quotes = 0;
        for (; counted_ < n; ++counted_) quotes += buffer[counted_] == '"';
        odd_ ^= (quotes & 1) != 0;
        return odd_;
    }

private:
    int counted_ = 0;
    bool odd_ = false;
};

bool ends_in_two_dashes(const char* buffer, int n) {
    return n >= 2 && buffer[n - 2] == '-' && buffer[n - 1] == '-';
}

// How a byte that would end the token is decided, before anything is stored.
enum class Delimiter { ends_token, ends_token_cut, ordinary };

// One token attempt: the bytes of one token from the current state on, up to its end,
// including the ending byte where there is one. Returns n; sets the token state except
// is_tag's comment correction, which belongs to the caller.
//
// Most bytes are copied in runs straight from the window (copy_ordinary_run); a byte that
// could end the token, or one at a length where a rule starts to apply, is taken one at a
// time by the rest of run().
class TokenRead {
public:
    // `taken` ordinary bytes of the token are in the buffer already.
    TokenRead(char* buffer, int capacity, Lexer& lexer, int taken)
        : buffer_(buffer), capacity_(capacity), marks_(lexer_marks(lexer, capacity)), lexer_(lexer),
          st_(*lexer.token), file_(&lexer.source), n_(taken), directives_(st_.truncated ? 0 : 1) {
        // Token start: a cut token's rest keeps its comment state; anything else starts fresh.
        st_.is_tag = st_.in_tag;
        st_.continued = st_.truncated;
        if (!st_.continued) st_.in_comment = 0;
        st_.truncated = 0;
        delimiter_ = st_.in_tag ? '>' : '<';
        comment_undecided_ = st_.is_tag && !st_.continued;
        set_run_limit();
        after_growth();
    }

    int run() {
        for (;;) {
            if (n_ < run_limit_) copy_ordinary_run();
            int ch = XML_getc(file_);
            if (ch == end_of_input || ch == '\r' || ch == '\n' || ch == delimiter_) {
                ch = take_line_end(file_, st_, ch);
                const Delimiter how = decide_delimiter(ch);
                if (how == Delimiter::ends_token_cut) st_.truncated = 1;
                if (how != Delimiter::ordinary) return finish(ch == end_of_input ? no_ending : ch, ch == end_of_input);
                if (ch == '\n') ch = ' ';  // a line feed inside a tag goes on as a blank
            }
            // An ordinary byte.
            if (holds_back_dash(ch)) {
                XML_ungetc(ch, file_);
                st_.truncated = 1;
                return finish(no_ending, false);
            }
            if (cuts_at_space(ch)) {
                if (st_.in_tag) st_.truncated = 1;
                return finish(ch, false);
            }
            buffer_[n_++] = static_cast<char>(ch);
            after_growth();
            if (n_ == marks_.length_limit) {
                st_.truncated = 1;
                return finish(no_ending, false);
            }
        }
    }

private:
    // The byte at hand is the end of input, a line feed (a CR already became one) or the
    // token's delimiter. Decides whether it ends the token or is stored like any other byte.
    Delimiter decide_delimiter(int ch) {
        if (st_.in_tag && ch == '\n' && !st_.in_comment) {
            // A line end inside a tag becomes a blank, unless the tag is long already: then it
            // is cut there and goes on in the next token.
            return n_ < marks_.two_thirds ? Delimiter::ordinary : Delimiter::ends_token_cut;
        }
        if (ch == '>' && st_.in_comment) {
            return comment_closes_here(buffer_, n_) ? Delimiter::ends_token : Delimiter::ordinary;
        }
        if (st_.in_comment) {
            // A comment is listed a line at a time; the end of input cuts it too.
            return Delimiter::ends_token_cut;
        }
        if (ch == '>' && st_.in_tag && ends_in_two_dashes(buffer_, n_) &&
            directives_.open_after(buffer_, n_)) {
            return Delimiter::ordinary;  // the '>' of an embedded directive's "-->"
        }
        return Delimiter::ends_token;
    }

    // Near the end of a full comment token a single '-' goes to the next token, so that a
    // "-->" split by the length limit still has its dashes together.
    bool holds_back_dash(int ch) const {
        return ch == '-' && st_.in_comment && n_ >= 1 &&
               (n_ == capacity_ - 3 || n_ == capacity_ - 2) && buffer_[n_ - 1] != '-';
    }

    // Past two thirds of the buffer a blank, tab or form feed cuts the token, unless a double
    // quote is open and the token is not yet past six sevenths of the buffer.
    bool cuts_at_space(int ch) {
        if (n_ <= marks_.two_thirds || !is_cut_space(static_cast<unsigned char>(ch))) return false;
        return n_ > marks_.six_sevenths || !quotes_.odd_after(buffer_, n_);
    }

    // A tag is a comment when its first four bytes are "<!--"; the rest of a cut comment
    // keeps the state it had. Also moves the run limit once the token passes a mark.
    void after_growth() {
        if (comment_undecided_ && n_ >= 4) {
            st_.in_comment = starts_comment(reinterpret_cast<const unsigned char*>(buffer_)) ? 1 : 0;
            comment_undecided_ = false;
            set_run_limit();
        }
        if (!past_cut_mark_ && n_ > marks_.two_thirds) set_run_limit();
    }

    // How long the token may grow in ordinary runs: short of the length limit (its last byte is
    // taken one at a time), short of a comment's last three bytes (where a '-' may be held
    // back; a tag not yet known to be a comment counts as one), and up to one byte past the
    // two-thirds mark, from where on blanks may cut and runs stop at them too.
    void set_run_limit() {
        std::int64_t most = marks_.length_limit - 1;
        if (st_.in_comment || comment_undecided_) most = std::min<std::int64_t>(most, std::int64_t{capacity_} - 3);
        past_cut_mark_ = n_ > marks_.two_thirds;
        if (!past_cut_mark_) most = std::min(most, marks_.two_thirds + 1);
        run_limit_ = static_cast<int>(std::max<std::int64_t>(most, 0));
    }

    // Copies the run of bytes in the window that no rule can act on, in one go: it stops
    // before a line end or the delimiter, before a blank once past the cut mark, and at the
    // run limit.
    void copy_ordinary_run() {
        if (file_->pos >= file_->limit) return;
        const unsigned char* p = file_->area + file_->pos;
        int len = std::min(file_->limit - file_->pos, run_limit_ - n_);
        int run;
        if (past_cut_mark_) {
            // A blank may end the token too; rare enough for a byte-by-byte loop.
            run = 0;
            const std::uint8_t stop = byte_cr | byte_lf | byte_cut_space | (st_.in_tag ? byte_gt : byte_lt);
            while (run < len && (byte_classes[p[run]] & stop) == 0) ++run;
            std::memcpy(buffer_ + n_, p, static_cast<std::size_t>(run));
        } else if (capacity_ - n_ >= len + 16) {
            run = copy_until_stop(buffer_ + n_, p, len, static_cast<unsigned char>(delimiter_));
        } else {
            run = scan_until_stop(p, len, static_cast<unsigned char>(delimiter_));
            std::memcpy(buffer_ + n_, p, static_cast<std::size_t>(run));
        }
        file_->pos += run;
        n_ += run;
        after_growth();
    }

    int finish(int ending, bool at_end_of_input) {
        if (ending == '<' && st_.in_tag != 1) {
            // A text token ends where a tag begins; the '<' starts the next token.
            st_.in_tag = 1;
            XML_ungetc('<', file_);
        } else if (ending != no_ending) {
            buffer_[n_++] = static_cast<char>(ending);
            if (ending == '>' && !st_.truncated) st_.in_tag = 0;
        }
        st_.at_eof = at_end_of_input && n_ == 0 ? 1 : 0;
        buffer_[n_] = 0;
        if (lexer_.debug_level & lexer_token_trace) {
            std::fprintf(lexer_.trace, "XML_gets: l=%d s=\"%s\"\n", n_, buffer_);
        }
        return n_;
    }

    char* buffer_;
    int capacity_;
    LengthMarks marks_;
    Lexer& lexer_;
    TokenState& st_;
    XML_FILE* file_;
    int n_ = 0;
    int delimiter_;
    int run_limit_ = 0;
    bool comment_undecided_ = false;  // a tag whose first four bytes are not all in yet
    bool past_cut_mark_ = false;
    DirectiveScan directives_;
    QuoteParity quotes_;
};

// The end of input met by a simple token after `n` bytes (n > 0): the token ends there.
// Inside a tag that has turned out to be a comment, the end of input cuts the comment.
int finish_at_end_of_input(TokenState& tok, char* buffer, int n) {
    buffer[n] = 0;
    tok.continued = 0;
    tok.at_eof = 0;
    tok.is_tag = tok.in_tag;
    tok.in_comment = tok.in_tag && n >= 4 && starts_comment(reinterpret_cast<const unsigned char*>(buffer)) ? 1 : 0;
    tok.truncated = tok.in_comment;
    if (tok.in_comment) tok.is_tag = 0;  // comments are reported as such
    tok.clean_token = 1;
    return n;
}

// Most tokens are simple (simple_token.h), and so is a fresh one that meets the end of input.
// No rule can act on such a token, so it is taken in one scan and copy per window, and
// flagged clean. Returns its length, or -1 when the general reader must take the token. Then
// `*taken` tells how many of its bytes are in the buffer already, all of them ordinary bytes
// from windows used up on the way; nothing else has changed, and the general reader goes on
// from there.
#if defined(__GNUC__)
__attribute__((always_inline)) inline
#endif
int read_simple_token(Lexer& lexer, char* buffer, int capacity, const LengthMarks& marks, int* taken) {
    *taken = 0;
    TokenState& tok = *lexer.token;
    XML_FILE* file = &lexer.source;
    if (tok.truncated || file->pos >= file->limit) return -1;
    WindowStops& stops = lexer.stops;
    const unsigned char delimiter = tok.in_tag ? '>' : '<';
    int n = 0;  // bytes taken from windows used up before this one
    for (;;) {
        const unsigned char* p = file->area + file->pos;
        const int available = file->limit - file->pos;
        int body;
        if (file->pos >= xml_pushback_room) {
            if (stops.serial != file->serial) compute_window_stops(stops, file);
            const int next = next_stop(tok.in_tag ? stops.tag : stops.text, file->pos - xml_pushback_room);
            body = next < 0 ? available : next;
        } else {
            body = scan_until_stop<true>(p, available, delimiter);  // pushed-back bytes in front
        }
        if (body > marks.simple_most - n) {
            *taken = n;
            return -1;
        }
        // The bytes and the stop byte; most tokens fit in the two blocks copied at once.
        const int count = std::min(body + 1, available);
        if (capacity - n >= count + 32) {
            copy_blocks(buffer + n, p, count);
        } else {
            std::memcpy(buffer + n, p, static_cast<std::size_t>(count));
        }
        if (body == available) {
            // The window ran out before the token did: keep its bytes and read on.
            n += available;
            file->pos += available;
            XML_fill(file);
            if (file->pos < file->limit) continue;
            return finish_at_end_of_input(tok, buffer, n);
        }
        const int length = n + body;  // bytes before the stop byte
        const SimpleEnd how = simple_token_end(tok.in_tag ? start_in_tag : 0,
                                               reinterpret_cast<const unsigned char*>(buffer), length, p[body]);
        if (how == SimpleEnd::not_simple || how == SimpleEnd::comment_gt_inside) {
            *taken = n;  // the bytes taken so far are ordinary all the same
            return -1;
        }
        if (how == SimpleEnd::empty_text) return -1;  // the general reader skips it
        file->pos += body + static_cast<int>(takes_stop(how));
        if (ends_line(how) != 0) {
            ++tok.next_line;
            tok.line_start = xml_file_offset(file);
        }
        settle_simple_token(tok, shape_of(how, 0));
        tok.in_tag = (start_after(how) & start_in_tag) != 0;
        const int total = length + static_cast<int>(takes_stop(how));
        buffer[total] = 0;
        return total;
    }
}

// Everything but the simple token: refused capacities, the general reader, and a text token
// left empty by a '<' at its start, which is skipped and the next token read in its place.
// Out of line, so that XML_fgets itself stays small.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int read_token_slowly(Lexer& lexer, char* buffer, int capacity, int taken) {
    TokenState& tok = *lexer.token;
    tok.clean_token = 0;
    if (capacity <= 1 || buffer == nullptr) return token_without_source(tok, buffer, capacity);
    for (;;) {
        const int n = TokenRead(buffer, capacity, lexer, taken).run();
        // A '<' right at the start of a text token leaves it empty; such a token is skipped.
        if (n == 0 && !tok.is_tag && !tok.continued && !tok.at_eof) {
            taken = 0;
            if (!(lexer.debug_level & lexer_token_trace)) {
                const int simple = read_simple_token(lexer, buffer, capacity, lexer_marks(lexer, capacity), &taken);
                if (simple >= 0) return simple;
            }
            continue;
        }
        if (tok.is_tag && tok.in_comment) tok.is_tag = 0;  // comments are reported as such
        return n;
    }
}

}  // namespace

int token_without_source(TokenState& tok, char* buffer, int capacity) {
    tok.clean_token = 0;
    if (capacity <= 1 || buffer == nullptr) {
        if (buffer != nullptr && capacity == 1) buffer[0] = 0;
        tok.truncated = 1;
        tok.continued = 0;
        tok.is_tag = 0;
        return 0;
    }
    tok.line = tok.next_line;
    buffer[0] = 0;
    tok.clear_flags();
    tok.at_eof = 1;
    return 0;
}

int lexer_next_token(Lexer* lexer, char* buffer, int capacity) {
    TokenState& tok = *lexer->token;
    XML_FILE* file = &lexer->source;
    tok.line = tok.next_line;
    tok.offset = xml_file_offset(file);
    tok.column = tok.offset - tok.line_start + 1;
    if (lexer->rules != rules_listing) return markup_next_token(*lexer, buffer, capacity);
    // With the token trace on, every attempt is made in full, so that each can be shown.
    if (capacity <= 1 || buffer == nullptr || (lexer->debug_level & lexer_token_trace)) {
        return read_token_slowly(*lexer, buffer, capacity, 0);
    }
    // Adjacent tags: the text token between them would be empty and skipped, so the '<' is
    // left where it is to start the tag. (Without a branch: it is as likely as not.)
    tok.in_tag |= !tok.truncated & (file->pos < file->limit) & (file->area[file->pos] == '<');
    int taken = 0;
    const int simple = read_simple_token(*lexer, buffer, capacity, lexer_marks(*lexer, capacity), &taken);
    return simple >= 0 ? simple : read_token_slowly(*lexer, buffer, capacity, taken);
}
