// SPDX-License-Identifier: MIT
#include "cli/help_words.h"

#include <cstring>

#include "common/file_access.h"

HelpWord help_word(int argc, char* const argv[]) {
    if (argc != 2 || argv[1] == nullptr) return HelpWord::none;
    const char* word = argv[1];
    HelpWord asked = HelpWord::none;
    if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
        asked = HelpWord::help;
    } else if (std::strcmp(word, "--version") == 0) {
        asked = HelpWord::version;
    }
    // A dangling link counts as a name too: the user made something called so, and listing
    // it gives the reason it cannot be opened.
    return asked != HelpWord::none && !name_exists(word) ? asked : HelpWord::none;
}
