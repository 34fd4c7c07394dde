// SPDX-License-Identifier: MIT
#include "api/api_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/scratch_stream.h"

// Makes listings by three routes: quarvel_list into a temporary stream, a loop of quarvel_next and
// quarvel_record, and the quarvel program run through the shell. A layout is a set of bit flags;
// the interface takes it as it is, and options_of turns it into words for the command line.
const unsigned all_layouts[4] = {QUARVEL_TERSE, QUARVEL_VERBOSE, QUARVEL_NUMBERED,
                                 QUARVEL_VERBOSE | QUARVEL_NUMBERED};

const char* options_of(unsigned layout) {
    static const char* const options[4] = {"", "-v ", "-n ", "-v -n "};
    // The two low bits pick the entry: 1 gives -v, 2 gives -n, 3 gives both. An entry that is not
    // empty ends in a blank, because program_listing puts the quoted path right behind it.
    return options[layout & 3];
}

std::string read_file(const std::string& path) {
    // Binary mode keeps CR LF pairs whole on Windows, where text mode would turn them into LF.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> test_inputs() {
    std::vector<std::string> paths;
    for (const char* name : {"comments", "crlf", "hello"}) {
        paths.push_back(std::string(QUARVEL_TEST_DATA) + "/" + name + ".html");
    }
    return paths;
}

std::string listing_of(const std::string& input, unsigned layout, int* status, const char* input_name,
                       std::FILE* messages) {
    quarvel_lexer* lexer = nullptr;
    std::FILE* out = temporary_stream();
    int result = quarvel_open_memory(&lexer, input.data(), input.size());
    if (result == QUARVEL_OK) result = quarvel_list(lexer, out, layout, input_name, messages);
    quarvel_close(lexer);
    if (status != nullptr) *status = result;
    // Read whatever the status is, so a test also sees what was written before an error.
    std::string listing = slurp(out);
    std::fclose(out);
    return listing;
}

std::string records_of(const std::string& input, unsigned layout) {
    quarvel_lexer* lexer = nullptr;
    if (quarvel_open_memory(&lexer, input.data(), input.size()) != QUARVEL_OK) return "open failed";
    std::string records;
    quarvel_token token;
    char record[QUARVEL_RECORD_MAX];
    while (quarvel_next(lexer, &token) == QUARVEL_TOKEN) {
        const int length = quarvel_record(&token, layout, record, sizeof record, nullptr);
        // A negative length is an error code; otherwise it counts the bytes to append.
        if (length < 0) return std::string("record failed: ") + quarvel_error_message(length);
        records.append(record, static_cast<std::size_t>(length));
    }
    quarvel_close(lexer);
    return records;
}

std::string program_listing(const std::string& path, unsigned layout) {
#ifdef _WIN32
    (void)path;
    (void)layout;
    return std::string();
#else
    std::FILE* out = temporary_stream();
    // A cross build runs the program through its emulator, whose words go in front.
    const std::string emulator = EMULATOR_WORDS;
    // The shell inherits the stream's descriptor and writes to it by name. With descriptor 5 and
    // both flags the command ends in -v -n 'path' >/dev/fd/5 2>/dev/null.
    const std::string command = (emulator.empty() ? std::string() : emulator + " ") + "'" + QUARVEL_PROGRAM + "' " +
                                options_of(layout) + "'" +
                                path + "' >/dev/fd/" + std::to_string(fileno(out)) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return "the program failed: " + command;
    std::string listing = slurp(out);
    std::fclose(out);
    return listing;
#endif
}
