// SPDX-License-Identifier: MIT
#include "tokenizer/general_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tokenizer/byte_class.h"
#include "tokenizer/byte_scans.h"
#include "tokenizer/token_rules.h"

namespace {

constexpr int end_of_input = -1;
constexpr int no_ending = -2;  // the token ends without a byte appended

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
    TokenRead(char* buffer, int capacity, Lexer& lexer)
        : buffer_(buffer), capacity_(capacity), marks_(lexer_marks(lexer, capacity)), lexer_(lexer),
          st_(*lexer.token), file_(&lexer.source), directives_(st_.truncated ? 0 : 1) {
        // Token start: a cut token's rest keeps its comment state; anything else starts fresh.
        st_.is_tag = st_.tag_open;
        st_.continued = st_.truncated;
        if (!st_.continued) st_.in_comment = 0;
        st_.truncated = 0;
        delimiter_ = st_.tag_open ? stop_bytes::tag_end : stop_bytes::text_end;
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
                if (st_.tag_open) st_.truncated = 1;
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
        if (st_.tag_open && ch == '\n' && !st_.in_comment) {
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
        if (ch == '>' && st_.tag_open && ends_in_two_dashes(buffer_, n_) &&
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
            const std::uint8_t stop = byte_line_end | byte_cut_space | (st_.tag_open ? byte_tag_end : byte_text_end);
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
        if (ending == '<' && st_.tag_open != 1) {
            // A text token ends where a tag begins; the '<' starts the next token.
            st_.tag_open = 1;
            XML_ungetc('<', file_);
        } else if (ending != no_ending) {
            buffer_[n_++] = static_cast<char>(ending);
            if (ending == '>' && !st_.truncated) st_.tag_open = 0;
        }
        st_.at_eof = at_end_of_input && n_ == 0 ? 1 : 0;
        buffer_[n_] = 0;
        trace_token(lexer_, buffer_, n_);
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

}  // namespace

// Out of line, so that the callers' loops stay small.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int read_general_token(Lexer& lexer, char* buffer, int capacity) {
    TokenState& tok = *lexer.token;
    for (;;) {
        const int n = TokenRead(buffer, capacity, lexer).run();
        // A '<' right at the start of a text token leaves it empty; such a token is skipped.
        if (n == 0 && !tok.is_tag && empty_text_is_skipped(tok.continued != 0) && !tok.at_eof) continue;
        if (tok.is_tag && tok.in_comment) tok.is_tag = 0;  // comments are reported as such
        return n;
    }
}
