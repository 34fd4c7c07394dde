// SPDX-License-Identifier: MIT
#include "document_generator.h"

namespace {

// quarvel keeps at most 4095 bytes of a token; from two thirds of that on a blank may cut.
constexpr std::size_t token_limit = 4095;

class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    std::size_t below(std::size_t n) { return n == 0 ? 0 : next() % n; }
    bool one_in(std::size_t n) { return below(n) == 0; }

private:
    std::uint32_t state_;
};

// A byte from 0x01-0xFF other than CR and the ones in `not_these`, leaning toward the bytes
// the reader treats apart.
char pick_byte(Random& random, const std::string& not_these) {
    static const std::string telling = " \t\f\"'<>-!#/=\n";
    for (;;) {
        char c;
        if (random.one_in(3)) {
            c = telling[random.below(telling.size())];
        } else if (random.one_in(2)) {
            c = static_cast<char>('a' + random.below(26));
        } else {
            c = static_cast<char>(1 + random.below(255));
        }
        if (c != '\r' && not_these.find(c) == std::string::npos) return c;
    }
}

std::size_t piece_length(Random& random) {
    switch (random.below(16)) {
    case 0: return 0;
    case 1: return token_limit - 2 + random.below(5);  // around the length limit
    case 2: return 2 * token_limit + random.below(token_limit);
    default: return random.below(40);
    }
}

// Text: anything but '<' (which would open a tag).
void add_text(Random& random, std::string& out) {
    const std::size_t n = piece_length(random);
    const bool blankless = random.one_in(2);  // so that only the length limit cuts it
    for (std::size_t i = 0; i < n; ++i) out += pick_byte(random, blankless ? "<\n \t\f" : "<");
}

// A tag: no line end, and no '>' before its end. Its content does not end in '-', so even
// an open "<!--#" directive inside it cannot take the closing '>' for its own; and it does
// not start with "!--", which would make it a comment.
void add_tag(Random& random, std::string& out) {
    out += '<';
    const std::size_t start = out.size();
    switch (random.below(4)) {
    case 0: out += '/'; break;
    case 1: out += "a <!--#echo var=\"x\" --> b"; break;  // the "-->" does not end the tag
    case 2: out += "p class=\"" + std::string(random.below(token_limit), 'q') + " r\""; break;
    default: break;
    }
    const std::size_t n = piece_length(random);
    for (std::size_t i = 0; i < n; ++i) out += pick_byte(random, ">\n");
    if (out.compare(start, 3, "!--") == 0) out[start] = 'x';
    while (out.size() > start && out.back() == '-') out.back() = 'x';
    out += '>';
}

// A comment: lines of any length, dashes anywhere, closed by one of the forms of "-->".
// No '>' inside, so it cannot close early.
void add_comment(Random& random, std::string& out) {
    out += "<!--";
    const std::size_t n = piece_length(random) + random.below(3) * token_limit;
    for (std::size_t i = 0; i < n; ++i) {
        out += random.one_in(4) ? '-' : pick_byte(random, ">");
    }
    static const char* const closings[] = {"-->", "--->", "-- >", "--\t>", "----->"};
    out += closings[random.below(5)];
}

}  // namespace

std::string generate_document(std::uint32_t seed, std::size_t size) {
    Random random(seed);
    std::string out;
    while (out.size() < size) {
        switch (random.below(6)) {
        case 0: add_tag(random, out); break;
        case 1: add_comment(random, out); break;
        case 2: out += '\n'; break;
        default: add_text(random, out); break;
        }
    }
    switch (random.below(4)) {  // how the input ends
    case 0: out += '\n'; break;
    case 1: out += '<'; break;
    case 2: out += "<!-- unclosed\n-"; break;
    default: break;
    }
    return out;
}

std::vector<std::string> edge_documents() {
    const std::string full(token_limit, 'x');
    return {
        "",
        "\n",
        "\n\n\n",
        "no line end",
        "<",
        "<a",
        "<!--",
        "<!-- unclosed\nstill\n",
        ">",
        "<>",
        "<<a<b>>",
        "<!---->",
        "<!-->x",
        "-->",
        full + "<p>",                                   // text full at the limit, then a tag
        full + "x<p>",
        full.substr(1) + "<p>",
        "<" + full + ">",                               // a tag cut at the limit
        "<" + full.substr(2) + ">",
        "<!--" + std::string(token_limit - 6, 'c') + "-->\n",  // a comment's "-->" at the cut
        "<!--" + std::string(token_limit - 5, 'c') + "-->\n",
        "<!--" + std::string(token_limit - 7, 'c') + "-x-->\n",
        "<a " + std::string(3000, 'a') + " \"quoted " + std::string(800, 'q') + "\" b>",
        std::string(3000, 't') + " " + std::string(3000, 'u') + "\n",
        "\x01\x7f\x80\xfe\xff\n",
    };
}
