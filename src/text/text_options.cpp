// SPDX-License-Identifier: MIT
#include "text/text_options.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Sorts the argument words, left to right, into input names and one command. The first word that
// settles the command ends the loop: `--help -x` gives help without looking at -x, while `-x
// --help` is a usage error. Error messages are printed here; the help and version texts are left
// to the caller.
void usage_error(const char* what, const std::string& word) {
    std::fprintf(stderr, "quarvel-text: %s'%s'\n", what, word.c_str());
    std::fputs("Try 'quarvel-text --help' for more information.\n", stderr);
}

// The long option a word names, whole or as the start of only one of them; null otherwise.
const char* long_option(const char* word) {
    static const char* const kLong[] = {"--help", "--version"};
    const std::size_t length = std::strlen(word);
    const char* found = nullptr;
    for (const char* name : kLong) {
        // Only the word's own length is compared, so `--he` matches --help, while `--helpx` fails
        // at the byte where the name ends.
        if (std::strncmp(name, word, length) != 0) continue;
        if (std::strlen(name) == length) return name;  // written whole
        // A bare `--` would begin both names, but the caller takes it before it gets here.
        if (found != nullptr) return nullptr;          // ambiguous
        found = name;
    }
    return found;
}

}  // namespace

TextCommand read_text_command_line(int argc, char* const argv[], TextOptions& options) {
    bool options_ended = false;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const char* word = argv[i];
        // A lone `-` and an empty word count as inputs too. The pointer itself is stored, so argv
        // must outlive the options.
        if (options_ended || word[0] != '-' || word[1] == 0) {
            options.files.push_back(word);
            continue;
        }
        if (std::strcmp(word, "--") == 0) {
            options_ended = true;
            continue;
        }
        if (word[1] != '-') {
            // Just the first letter is named: `-xyz` reports 'x'.
            usage_error("invalid option -- ", std::string(1, word[1]));
            return TextCommand::usage_error;
        }
        const char* name = long_option(word);
        if (name == nullptr) {
            usage_error("unrecognized option ", word);
            return TextCommand::usage_error;
        }
        // long_option returns the full name from its table, so a shortened `--he` still compares
        // equal here.
        return std::strcmp(name, "--help") == 0 ? TextCommand::help : TextCommand::version;
    }
    // This also covers a command line of just `--`.
    if (options.files.empty()) options.files.push_back("-");
    return TextCommand::extract;
}

const char text_help_text[] =
    "Usage: quarvel-text [OPTION]... [FILE]...\n"
    "Write the text a reader sees in each HTML FILE: the body's words in order, without\n"
    "tags, comments, scripts, styles or the title; character references decoded into\n"
    "UTF-8; each block (paragraph, heading, list item, table row, ...) on a line of its\n"
    "own, a table's cells separated by tabs, whitespace collapsed but inside <pre>.\n"
    "With more than one FILE, each line begins with the file's name and a tab.\n"
    "\n"
    "With no FILE, or when FILE is -, read standard input.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 if all went well, 1 for a usage error, 2 if a file could not be\n"
    "read (the others are still read) or the output could not be written.\n"
    "\n"
    "Example: the ten most frequent words of a page\n"
    "  quarvel-text index.html | tr -s ' \\t' '\\n\\n' | sort | uniq -c | sort -rn | head\n";
