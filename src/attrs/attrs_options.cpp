// SPDX-License-Identifier: MIT
#include "attrs/attrs_options.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns the command line into an AttrsOptions and an AttrsCommand, reading the words once from
// left to right. A shortened long option is first completed by whole_long_option, so the
// comparisons after it deal with full names; long_option then finds where a value begins, and
// read_rules turns the word given to --rules into its constant. Names for -a and -e add up in
// their lists, while a later --rules replaces an earlier one. The first --help, --version or error
// ends the reading at once, and options keeps what was read before it.
void usage_error(const char* what, const char* word) {
    std::fprintf(stderr, "quarvel-attrs: %s%s\n", what, word);
    std::fputs("Try 'quarvel-attrs --help' for more information.\n", stderr);
}

// A long option of the given name, alone or with "=VALUE": where its value begins (or the
// end of the word), or null when the word is another option.
const char* long_option(const char* word, const char* name) {
    const std::size_t length = std::strlen(name);
    if (std::strncmp(word, name, length) != 0) return nullptr;
    // Here and for "--rules=" the result points at an empty string, so a caller that must tell the
    // two apart looks for the '=' just before it.
    if (word[length] == 0) return word + length;
    if (word[length] == '=') return word + length + 1;
    return nullptr;
}

// A long option written short, as GNU programs take it: "--dec" for "--decode", when only
// one option begins so. The word as it is when none or several do.
std::string whole_long_option(const char* word) {
    // A long option not listed here is still recognized when written in full, but cannot be
    // shortened.
    static const char* const kLong[] = {"--help", "--version", "--decode", "--attribute", "--element", "--rules"};
    const char* equals = std::strchr(word, '=');
    // Only the part before '=' is compared: "--r=xml" has length 3, matches "--rules" alone and
    // becomes "--rules=xml".
    const std::size_t length = equals != nullptr ? static_cast<std::size_t>(equals - word) : std::strlen(word);
    const char* found = nullptr;
    for (const char* name : kLong) {
        if (std::strncmp(name, word, length) != 0) continue;
        if (std::strlen(name) == length) return word;  // written whole
        if (found != nullptr) return word;             // ambiguous
        found = name;
    }
    return found == nullptr ? std::string(word) : std::string(found) + (equals != nullptr ? equals : "");
}

// The rules named `word` into `rules`; false for no known name.
bool read_rules(const char* word, int& rules) {
    static const struct {
        const char* name;
        int rules;
    } kRules[] = {{"html", QUARVEL_RULES_HTML}, {"xml", QUARVEL_RULES_XML}, {"listing", QUARVEL_RULES_LISTING}};
    for (const auto& known : kRules) {
        if (std::strcmp(word, known.name) != 0) continue;
        rules = known.rules;
        return true;
    }
    return false;
}

}  // namespace

// options.files gets pointers into argv, not copies, so argv must outlive `options`.
AttrsCommand read_attrs_command_line(int argc, char* const argv[], AttrsOptions& options) {
    bool options_ended = false;
    // Declared outside the loop because `word` may point into it for the rest of a round. No such
    // pointer is kept: files take only words of argv, and the lists copy their names.
    std::string long_word;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const char* word = argv[i];
        if (!options_ended && word[0] == '-' && word[1] == '-' && word[2] != 0) {
            long_word = whole_long_option(word);
            word = long_word.c_str();
        }
        // A lone "-" and an empty word count as files, as does everything after "--", even
        // "--help".
        if (options_ended || word[0] != '-' || word[1] == 0) {
            options.files.push_back(word);
            continue;
        }
        if (std::strcmp(word, "--") == 0) {
            options_ended = true;
            continue;
        }
        if (std::strcmp(word, "--help") == 0) return AttrsCommand::help;
        if (std::strcmp(word, "--version") == 0) return AttrsCommand::version;
        if (std::strcmp(word, "--decode") == 0) {
            options.decode = true;
            continue;
        }
        if (const char* rules = long_option(word, "--rules")) {
            // "--rules" is 7 characters long, so word[7] is its '=' or its end. "--rules="
            // therefore has an empty value, which read_rules refuses, and does not take the next
            // word.
            if (*rules == 0 && word[7] != '=') {
                if (i + 1 >= argc || argv[i + 1] == nullptr) {
                    usage_error("option requires an argument -- ", "'--rules'");
                    return AttrsCommand::usage_error;
                }
                // The next word is taken whatever it looks like, even with a leading '-', and the
                // loop then skips it.
                rules = argv[++i];
            }
            if (!read_rules(rules, options.rules)) {
                // The temporary string lives until the call returns, so its c_str() can be passed
                // on.
                usage_error("invalid argument for '--rules': ", (std::string("'") + rules + "' (html, xml or listing)").c_str());
                return AttrsCommand::usage_error;
            }
            continue;
        }
        // The options that take a name: -a and -e, short or long.
        std::vector<std::string>* list = nullptr;
        const char* value = nullptr;
        const char* long_name = nullptr;
        if ((value = long_option(word, "--attribute")) != nullptr) {
            list = &options.attributes;
            long_name = "--attribute";
        } else if ((value = long_option(word, "--element")) != nullptr) {
            list = &options.elements;
            long_name = "--element";
        } else if (word[1] == 'a' || word[1] == 'e') {
            list = word[1] == 'a' ? &options.attributes : &options.elements;
            // The rest of the word is the name: "-ae" asks for the attribute "e", it does not
            // combine two options.
            value = word + 2;
        }
        if (list == nullptr) {
            if (word[1] == '-') {
                usage_error("unrecognized option ", (std::string("'") + word + "'").c_str());
            } else {
                usage_error("invalid option -- ", (std::string("'") + word[1] + "'").c_str());
            }
            return AttrsCommand::usage_error;
        }
        // "--attribute=" counts as joined and adds an empty name, while "-a" and "--attribute"
        // alone take the next word.
        const bool joined = *value != 0 || (long_name != nullptr && value[-1] == '=');
        if (!joined) {
            if (i + 1 >= argc || argv[i + 1] == nullptr) {
                const std::string shown =
                    long_name != nullptr ? std::string(long_name) : std::string(1, word[1]);
                usage_error("option requires an argument -- ", ("'" + shown + "'").c_str());
                return AttrsCommand::usage_error;
            }
            value = argv[++i];
        }
        list->emplace_back(value);
    }
    if (options.files.empty()) options.files.push_back("-");
    return AttrsCommand::list;
}

// A const array is local to its source file by default in C++; the extern declaration in the
// header gives this one external linkage.
const char attrs_help_text[] =
    "Usage: quarvel-attrs [OPTION]... [FILE]...\n"
    "List the attributes of the start tags of each HTML or XML FILE, one line each:\n"
    "LINE, ELEMENT, NAME and VALUE, separated by tabs (no VALUE for an attribute\n"
    "written without one). With more than one FILE, each line begins with the file's\n"
    "name and a tab. In every field, \\ is written \\\\, and tab, line feed, CR and a\n"
    "zero byte are written \\t, \\n, \\r and \\0.\n"
    "\n"
    "With no FILE, or when FILE is -, read standard input.\n"
    "\n"
    "  -a, --attribute=NAME  list only attributes named NAME (may be repeated)\n"
    "  -e, --element=NAME    list only the tags of element NAME (may be repeated)\n"
    "      --decode          decode character references in values into UTF-8\n"
    "      --rules=RULES     find the tags and their values by the html (the\n"
    "                          default), xml or listing rules\n"
    "      --help            display this help and exit\n"
    "      --version         output version information and exit\n"
    "\n"
    "Names match ASCII case-insensitively; they are listed as written. Under the\n"
    "html and xml rules a line end inside a value is part of it (written \\n); under\n"
    "the xml rules --decode decodes numeric references and amp, lt, gt, apos, quot.\n"
    "Exit status: 0 if all went well, 1 for a usage error, 2 if a file could not be\n"
    "read (the others are still listed) or the output could not be written.\n"
    "\n"
    "Example: every link target of a page\n"
    "  quarvel-attrs --decode -e a -a href index.html | cut -f4\n";
