/* SPDX-License-Identifier: MIT */
/* attrs_loop.c - the attributes of a file's start tags read as a caller with tags of its own
 * reads them: the whole start tags of FILE, lexed under RULES (html or xml), are copied out
 * first; then each is fed whole (quarvel_attributes_feed, flags 0) to one reader and read with
 * quarvel_attributes_next_whole, ROUNDS times over (1 by default), decoded with `decode`.
 *   attrs_loop FILE html|xml [ROUNDS [decode]]
 * Prints the number of tags, attributes and attribute bytes of one round. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quarvel/quarvel.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        fprintf(stderr, "usage: attrs_loop FILE html|xml [ROUNDS [decode]]\n");
        return 2;
    }
    const int rules = strcmp(argv[2], "xml") == 0 ? QUARVEL_RULES_XML : QUARVEL_RULES_HTML;
    const long rounds = argc > 3 ? atol(argv[3]) : 1;
    const int decode = argc > 4 && strcmp(argv[4], "decode") == 0;
    quarvel_lexer* lexer = NULL;
    if (quarvel_open_path(&lexer, argv[1]) != QUARVEL_OK || quarvel_set_rules(lexer, rules) != QUARVEL_OK) {
        fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 2;
    }
    /* The start tags, one after another, and where each ends. */
    size_t held = 0, room = 1 << 20, tags = 0, tags_room = 1 << 14;
    char* bytes = malloc(room);
    size_t* ends = malloc(tags_room * sizeof *ends);
    quarvel_span spans[256];
    int n;
    while ((n = quarvel_next_batch(lexer, spans, 256)) > 0) {
        for (int i = 0; i < n; ++i) {
            const quarvel_span* s = &spans[i];
            if (s->kind != QUARVEL_TAG || (s->flags & (QUARVEL_TRUNCATED | QUARVEL_CONTINUED)) != 0 ||
                s->length < 2 || s->bytes[1] == '/' || s->bytes[1] == '!' || s->bytes[1] == '?')
                continue;
            if (held + s->length > room) bytes = realloc(bytes, room *= 2);
            if (tags == tags_room) ends = realloc(ends, (tags_room *= 2) * sizeof *ends);
            memcpy(bytes + held, s->bytes, s->length);
            held += s->length;
            ends[tags++] = held;
        }
    }
    quarvel_close(lexer);
    quarvel_attributes* reader = NULL;
    if (quarvel_attributes_open(&reader) != QUARVEL_OK || quarvel_attributes_set_rules(reader, rules) != QUARVEL_OK)
        return 2;
    char* buffer = malloc(QUARVEL_DECODE_MAX(QUARVEL_TOKEN_MAX));
    unsigned long long attributes = 0, attribute_bytes = 0;
    for (long r = 0; r < rounds; ++r) {
        attributes = attribute_bytes = 0;
        size_t from = 0;
        for (size_t t = 0; t < tags; ++t) {
            const size_t length = ends[t] - from;
            quarvel_attributes_feed(reader, bytes + from, length, 0);
            quarvel_attribute a;
            const size_t size = decode ? QUARVEL_DECODE_MAX(length) : length;
            while (quarvel_attributes_next_whole(reader, &a, buffer, size, decode) == QUARVEL_ATTRIBUTE) {
                ++attributes;
                attribute_bytes += a.name_length + a.value_length;
            }
            from = ends[t];
        }
    }
    quarvel_attributes_close(reader);
    printf("%zu tags, %llu attributes, %llu bytes\n", tags, attributes, attribute_bytes);
    free(buffer);
    free(bytes);
    free(ends);
    return 0;
}
