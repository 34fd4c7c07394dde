// SPDX-License-Identifier: MIT
#include "cli/command_line.h"

#include <cstring>
#include <string>

#include "cli/strmax.h"
#include "common/settings.h"

namespace {

char input_name_buf[joined_name_max + 1];
char output_name_buf[joined_name_max + 1];
std::string too_long_text;  // the whole of a joined name that does not fit
const char dash[] = "-";
const char empty[] = "";

bool is_dash(const char* word) { return std::strcmp(word, "-") == 0; }

std::size_t joined_length(char* const words[], int count) {
    std::size_t length = static_cast<std::size_t>(count - 1);  // the blanks between them
    for (int i = 0; i < count; ++i) length += std::strlen(words[i]);
    return length;
}

// Joins words[0..count) with single blanks into `buffer`. Returns null, with the whole
// joined text in too_long_text, when it would be longer than joined_name_max characters.
const char* join_words(char* buffer, char* const words[], int count) {
    if (joined_length(words, count) > static_cast<std::size_t>(joined_name_max)) {
        too_long_text = words[0];
        for (int i = 1; i < count; ++i) too_long_text.append(" ").append(words[i]);
        return nullptr;
    }
    strmaxcpy(buffer, words[0], joined_name_max);
    for (int i = 1; i < count; ++i) {
        strmaxcat(buffer, " ", joined_name_max);
        strmaxcat(buffer, words[i], joined_name_max);
    }
    return buffer;
}

bool is_c_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Sets the options of the leading option words; returns the index of the first name.
int scan_options(int argc, char* const argv[]) {
    int i = 1;
    for (; i < argc && argv[i] != nullptr; ++i) {
        const char* word = argv[i];
        if (prefix_icmp(word, "-d") == 0) {
            debug_level = 1;
            if (word[2] == '=' && word[3] != 0) debug_level = decimal_value(word + 3);
        } else if (prefix_icmp(word, "-n") == 0) {
            number_lines = 1;
        } else if (prefix_icmp(word, "-v") == 0) {
            verbose = 1;
        } else {
            break;  // this word and all after it are names
        }
    }
    return i;
}

}  // namespace

std::int32_t decimal_value(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (is_c_space(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    std::uint32_t value = 0;  // unsigned: wraps instead of overflowing
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);  // two's complement: the low 32 bits
}

CommandLine parse_command_line(int argc, char* const argv[]) {
    const int first = scan_options(argc, argv);
    char* const* names = argv + first;
    const int k = argc > first ? argc - first : 0;

    const char* input_name = empty;
    const char* output_name = empty;
    int next = 0;  // the first name not yet taken
    if (k == 0) return CommandLine{false, input_name, output_name, nullptr};
    const char* joined = empty;
    if (is_dash(names[0])) {
        input_name = dash;
        output_name = k == 1 ? dash : (joined = join_words(output_name_buf, names + 1, k - 1));
        next = k;
    } else if (is_dash(names[k - 1])) {
        output_name = dash;
        input_name = joined = join_words(input_name_buf, names, k - 1);
        next = k;
    }
    // Every word went into the joined name, so nothing else can be wrong with the line.
    if (joined == nullptr) return CommandLine{true, dash, dash, too_long_text.c_str()};
    if (input_name[0] == 0 && next < k) input_name = names[next++];
    if (output_name[0] == 0) output_name = next < k ? names[next++] : dash;

    const bool valid = next == k && input_name[0] != 0;
    return CommandLine{valid, input_name, output_name, nullptr};
}
