// SPDX-License-Identifier: MIT
#include "join/join_command_line.h"

// Gathers the words in a local array and fills `names` only after the last one has passed. A
// single word is the input: "index.lst" alone gives input "index.lst" and output "-".
bool read_join_command_line(int argc, char* const argv[], JoinNames& names) {
    const char* found[2] = {"-", "-"};
    int count = 0;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const char* word = argv[i];
        // The program has no options, so an option word is a mistake rather than a name.
        if (word[0] == '-' && word[1] != 0) return false;
        // A third name must stop here, before it is stored past the end of `found`.
        if (count == 2) return false;
        found[count++] = word;
    }
    // Only pointers are handed over, into argv or to the literal "-", so the argv strings must
    // outlive `names`.
    names.input_name = found[0];
    names.output_name = found[1];
    return true;
}

const char join_usage_text[] =
    "quarvel-join -- turn a Quarvel listing back into the document.\n"
    "\n"
    "Usage:\n"
    "  quarvel-join [inpfile [outpfile]]\n"
    "\n"
    "Reads a listing that quarvel wrote, terse or verbose (-v), with or without line\n"
    "numbers (-n), and writes the bytes of its tokens, each followed by the line feed\n"
    "its record says was removed.\n"
    "If inpfile is \"-\" or omitted then input is from stdin.\n"
    "If outpfile is \"-\" or omitted then output goes to stdout.\n"
    "There are no options.\n"
    "Exit status: 0 joined, 1 usage error, 2 a line was not a record or a file failed\n"
    "(the other records are joined all the same).\n"
    "Examples:\n"
    "   quarvel index.html | quarvel-join > copy.html\n"
    "   quarvel -v -n index.html index.lst\n"
    "   quarvel-join index.lst copy.html\n";
