// SPDX-License-Identifier: MIT
// The program's own layer over one lexer: XML_attach, XML_fgets and XML_release keep the
// run-wide token state of token_state.h and the setting debug_level. The lexer behind an
// XML_FILE keeps its token state in the run-wide one, so each call goes straight to it.
#include <cstdio>
#include <cstdlib>

#include "common/my_fclose.h"
#include "common/settings.h"
#include "tokenizer/lexer.h"
#include "program/token_state.h"
#include "program/xml_fgets.h"
#include "tokenizer/xml_file.h"

#ifndef _WIN32
#include <stdio.h>
#endif

void* (*xml_file_allocate)(std::size_t bytes) = std::malloc;

XML_FILE* XML_attach(std::FILE* stream) {
    xml_clear_token_flags();
    xml_line = 1;
    xml_next_line = 1;
    Lexer* lexer = lexer_create(xml_file_allocate);
    if (lexer == nullptr) {
        my_fclose(stream);
        return nullptr;
    }
    lexer->token = &xml_token_state;
    XML_FILE* file = &lexer->source;
#ifndef _WIN32
    // A source owns its stream, so the stream's own buffering buys nothing: its descriptor is
    // read straight, 64 KB at a time, and a read returns what a pipe holds at once. Windows
    // keeps the stream, which does its text-mode translation.
    const int fd = fileno(stream);
    if (fd >= 0) {
        byte_input_over_descriptor(file->input, fd);
    } else {
        byte_input_over_stream(file->input, stream);
    }
#else
    byte_input_over_stream(file->input, stream);
#endif
    file->stream = stream;
    lexer_start(lexer);
    lexer->debug_level = debug_level;
    lexer->trace = stdout;
    return file;
}

void XML_release(XML_FILE* file) {
    xml_clear_token_flags();
    if (file == nullptr) return;
    byte_input_stop(file->input);  // no read of the stream's descriptor may follow its close
    if (file->stream != nullptr) my_fclose(file->stream);
    lexer_destroy(lexer_of(file));
}

int XML_fgets(char* buffer, int capacity, XML_FILE* file) {
    if (file == nullptr) return token_without_source(xml_token_state, buffer, capacity);
    Lexer* lexer = lexer_of(file);
    lexer->debug_level = debug_level;
    return lexer_next_token(lexer, buffer, capacity);
}
