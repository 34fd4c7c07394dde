// SPDX-License-Identifier: MIT
// The program's own layer over one lexer: XML_attach, XML_fgets and XML_release keep the
// run-wide token state of token_state.h and the setting debug_level, and hand each call on
// to the lexer behind the XML_FILE, which knows nothing of them.
#include <cstdio>
#include <cstdlib>

#include "common/my_fclose.h"
#include "common/settings.h"
#include "tokenizer/lexer.h"
#include "tokenizer/token_state.h"
#include "tokenizer/xml_fgets.h"
#include "tokenizer/xml_file.h"

#ifndef _WIN32
#include <stdio.h>
#endif

void* (*xml_file_allocate)(std::size_t bytes) = std::malloc;

namespace {

void load_token_state(TokenState& token) {
    token.in_tag = xml_in_tag;
    token.is_tag = xml_is_tag;
    token.truncated = xml_truncated;
    token.continued = xml_continued;
    token.in_comment = xml_in_comment;
    token.at_eof = xml_at_eof;
    token.plain_token = xml_plain_token;
    token.line = xml_line;
    token.next_line = xml_next_line;
}

void store_token_state(const TokenState& token) {
    xml_in_tag = token.in_tag;
    xml_is_tag = token.is_tag;
    xml_truncated = token.truncated;
    xml_continued = token.continued;
    xml_in_comment = token.in_comment;
    xml_at_eof = token.at_eof;
    xml_plain_token = token.plain_token;
    xml_line = token.line;
    xml_next_line = token.next_line;
}

}  // namespace

XML_FILE* XML_attach(std::FILE* stream) {
    xml_clear_token_flags();
    xml_line = 1;
    xml_next_line = 1;
    Lexer* lexer = lexer_create(xml_file_allocate);
    if (lexer == nullptr) {
        my_fclose(stream);
        return nullptr;
    }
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

void xml_load_token_state(Lexer& lexer) {
    load_token_state(lexer.token);
    lexer.debug_level = debug_level;
}

int XML_fgets(char* buffer, int capacity, XML_FILE* file) {
    if (file == nullptr) {
        TokenState token;
        load_token_state(token);
        const int length = token_without_source(token, buffer, capacity);
        store_token_state(token);
        return length;
    }
    Lexer* lexer = lexer_of(file);
    xml_load_token_state(*lexer);
    const int length = lexer_next_token(lexer, buffer, capacity);
    store_token_state(lexer->token);
    return length;
}

void xml_store_token_state(const Lexer& lexer) { store_token_state(lexer.token); }
