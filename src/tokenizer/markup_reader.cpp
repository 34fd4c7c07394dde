// SPDX-License-Identifier: MIT
#include "tokenizer/markup_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tokenizer/byte_class.h"
#include "tokenizer/byte_scans.h"
#include "tokenizer/markup_html.h"
#include "tokenizer/markup_tags.h"
#include "tokenizer/markup_xml.h"

namespace {

constexpr int look_ahead_most = std::max(html_look_ahead, xml_look_ahead);

// How a byte of markup leaves the token: going on, closed, cut, or cut right before the end
// of the input, which makes it the markup's last piece.
enum class MarkupEnd { goes_on, closed, cut, last_piece };

bool is_comment(Markup open) {
    return open == Markup::html_comment || open == Markup::xml_comment || open == Markup::bogus_comment;
}

// One token under the HTML or XML rules. Every byte is read by the rules' states, which the
// lexer keeps between tokens, so a token cut anywhere goes on in the next one where it stood;
// the bytes that no state acts on are taken in runs, the others one at a time by XML_getc. The cuts are those of the listing rules: at the length limit,
// after each line end of a text or a comment, and at a blank (a line feed inside a tag
// counts as one) past two thirds of the buffer unless a quote is open.
class MarkupRead {
public:
    MarkupRead(char* buffer, int capacity, Lexer& lexer)
        : buffer_(buffer), capacity_(capacity), marks_(lexer_marks(lexer, capacity)), lexer_(lexer),
          st_(*lexer.token), m_(lexer.markup), file_(&lexer.source), html_(lexer.rules == rules_html) {
        st_.continued = st_.truncated;
        st_.truncated = 0;
    }

    int run() {
        for (;;) {
            copy_ordinary_run();
            int ch = XML_getc(file_);
            if (ch < 0) return finish_at_end_of_input();
            ch = take_line_end(file_, st_, ch);
            const auto c = static_cast<unsigned char>(ch);
            if (m_.open == Markup::none) {
                if (c == '<' && markup_begins()) {
                    XML_ungetc('<', file_);
                    if (n_ > 0 || st_.continued) return finish_text();
                    continue;  // the markup is this token
                }
                if (html_) html_text_byte(m_, c);
                if (text_byte(c)) return finish_text();
            } else {
                const Markup open = m_.open;
                const MarkupEnd end = markup_byte(c);
                if (end != MarkupEnd::goes_on) return finish_markup(open, end);
            }
        }
    }

private:
    // The one byte besides a line end that the state at hand must see, or -1 when it must see
    // more than one: the bytes before it change nothing but the token's length.
    int only_stop() const {
        if (m_.open == Markup::none) {
            if (html_ && m_.content == Content::script) return -1;  // its escapes see many
            return html_ && m_.content == Content::plaintext ? '\n' : '<';
        }
        if (m_.opening > 0) return -1;
        switch (m_.inside) {
            case Inside::double_quoted:
            case Inside::doctype_double:
            case Inside::subset_double: return '"';
            case Inside::single_quoted:
            case Inside::doctype_single:
            case Inside::subset_single: return '\'';
            case Inside::comment_body:
            case Inside::subset_comment: return '-';
            case Inside::up_to_gt: return '>';
            case Inside::cdata_body: return ']';
            case Inside::instruction_body:
            case Inside::subset_instruction: return '?';
            default: return -1;
        }
    }

    // Stores the run of bytes in the window that no state or cut can act on, in one scan: up
    // to the state's one stop byte or a line end, short of the two-thirds mark, from where on
    // blanks may cut, and of the length limit.
    void copy_ordinary_run() {
        const int stop = only_stop();
        if (stop < 0 || file_->pos >= file_->limit) return;
        const std::int64_t room = std::min(marks_.two_thirds, marks_.length_limit - 1) - n_;
        if (room <= 0) return;
        const unsigned char* p = file_->area + file_->pos;
        const int len = static_cast<int>(std::min<std::int64_t>(file_->limit - file_->pos, room));
        const int run = scan_until_stop(p, len, static_cast<unsigned char>(stop));
        std::memcpy(buffer_ + n_, p, static_cast<std::size_t>(run));
        file_->pos += run;
        n_ += run;
    }

    // Whether the '<' just taken begins markup; the bytes looked at behind it are given back.
    bool markup_begins() {
        if (html_ && !html_lt_may_begin_markup(m_)) return false;
        const int most = html_ ? html_look_ahead : xml_look_ahead;
        unsigned char ahead[look_ahead_most];
        int raw[look_ahead_most];
        int count = 0;
        while (count < most) {
            const int ch = XML_getc(file_);
            if (ch < 0) break;
            raw[count] = ch;
            ahead[count++] = static_cast<unsigned char>(ch == '\r' ? '\n' : ch);
        }
        for (int i = count; i-- > 0;) XML_ungetc(raw[i], file_);
        const Markup open = html_ ? html_markup_at(m_, ahead, count) : xml_markup_at(m_, ahead, count);
        return open != Markup::none;
    }

    // Stores a byte of text; true when the text token ends with it.
    bool text_byte(unsigned char c) {
        const bool cut_at_blank = n_ > marks_.two_thirds && is_cut_space(c);
        buffer_[n_++] = static_cast<char>(c);
        if (c == '\n' || cut_at_blank) return true;  // a text cut at a blank is not flagged
        if (n_ == marks_.length_limit) {
            st_.truncated = 1;
            return true;
        }
        return false;
    }

    // Stores a byte of markup and tells whether the token ends with it.
    MarkupEnd markup_byte(unsigned char c) {
        const bool comment = is_comment(m_.open);
        if (holds_back_dash(comment, c)) {
            XML_ungetc(c, file_);
            return MarkupEnd::cut;
        }
        bool closes = false;
        if (m_.opening > 0) {
            --m_.opening;
        } else {
            closes = html_ ? html_markup_byte(m_, c) : xml_markup_byte(m_, c);
        }
        const bool cut_space = is_cut_space(c) || (c == '\n' && !comment);
        const bool cut_at_blank =
            cut_space && n_ > marks_.two_thirds && (n_ > marks_.six_sevenths || !markup_quote_open(m_));
        buffer_[n_++] = static_cast<char>(c);
        if (closes) {
            if (html_) html_markup_closed(m_);
            m_.open = Markup::none;
            return MarkupEnd::closed;
        }
        if (!(comment && c == '\n') && !cut_at_blank && n_ < marks_.length_limit) return MarkupEnd::goes_on;
        if (!comment) {
            // Markup cut right before the end of the input: this is its last piece.
            const int next = XML_getc(file_);
            XML_ungetc(next, file_);
            if (next < 0) return MarkupEnd::last_piece;
        }
        return MarkupEnd::cut;
    }

    // Near the end of a full comment token a single '-' goes to the next token, so that a
    // closing "-->" split by the length limit still has its dashes together.
    bool holds_back_dash(bool comment, unsigned char c) const {
        return c == '-' && comment && n_ >= 1 && (n_ == capacity_ - 3 || n_ == capacity_ - 2) &&
               buffer_[n_ - 1] != '-';
    }

    int finish_text() {
        st_.is_tag = 0;
        st_.in_comment = 0;
        return finish(false);
    }

    // The markup `open` closed or was cut.
    int finish_markup(Markup open, MarkupEnd end) {
        if (end == MarkupEnd::last_piece) return finish_open_markup(open);
        st_.truncated = end == MarkupEnd::cut;
        st_.in_comment = is_comment(open);
        st_.is_tag = !st_.in_comment;
        return finish(false);
    }

    int finish_at_end_of_input() {
        if (m_.open == Markup::none || n_ == 0) {
            m_.open = Markup::none;
            if (n_ == 0) {
                st_.is_tag = st_.in_comment = 0;
                return finish(true);
            }
            return finish_text();
        }
        return finish_open_markup(m_.open);
    }

    // Markup that the end of the input leaves open ends there, in a token of its kind. Under
    // the HTML rules a tag left open is a comment token, since the standard drops it; a
    // comment is flagged cut there, as under the listing rules.
    int finish_open_markup(Markup open) {
        m_.open = Markup::none;
        const bool dropped_tag = html_ && (open == Markup::start_tag || open == Markup::end_tag);
        st_.in_comment = is_comment(open) || dropped_tag;
        st_.is_tag = !st_.in_comment;
        st_.truncated = open == Markup::html_comment || open == Markup::xml_comment;
        return finish(false);
    }

    int finish(bool at_end_of_input) {
        st_.at_eof = at_end_of_input ? 1 : 0;
        st_.tag_open = m_.open != Markup::none;
        buffer_[n_] = 0;
        trace_token(lexer_, buffer_, n_);
        return n_;
    }

    char* buffer_;
    int capacity_;
    const LengthMarks& marks_;
    Lexer& lexer_;
    TokenState& st_;
    MarkupState& m_;
    XML_FILE* file_;
    const bool html_;
    int n_ = 0;
};

}  // namespace

int markup_next_token(Lexer& lexer, char* buffer, int capacity) {
    if (capacity <= 1 || buffer == nullptr) return token_without_source(*lexer.token, buffer, capacity);
    return MarkupRead(buffer, capacity, lexer).run();
}
