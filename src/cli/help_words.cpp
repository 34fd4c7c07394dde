// SPDX-License-Identifier: MIT
#include "cli/help_words.h"

#include <cstring>

#include <sys/stat.h>

namespace {

// Whether anything at all carries this name. A dangling link counts too: the user made
// something called so, and listing it gives the reason it cannot be opened.
bool name_exists(const char* name) {
#ifdef _WIN32
    struct _stat64 st {};
    return _stat64(name, &st) == 0;
#else
    struct stat st {};
    return lstat(name, &st) == 0;
#endif
}

}  // namespace

HelpWord help_word(int argc, char* const argv[]) {
    if (argc != 2 || argv[1] == nullptr) return HelpWord::none;
    const char* word = argv[1];
    HelpWord asked = HelpWord::none;
    if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
        asked = HelpWord::help;
    } else if (std::strcmp(word, "--version") == 0) {
        asked = HelpWord::version;
    }
    return asked != HelpWord::none && !name_exists(word) ? asked : HelpWord::none;
}
