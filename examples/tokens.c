/* SPDX-License-Identifier: MIT */
/* tokens.c - `tokens FILE`: one line per token of FILE ("-" for standard input): its kind,
 * its flags (T truncated, C continued, L ended by a line feed, - for none), its line and its
 * length. */
#include <stdio.h>
#include <string.h>

#include <quarvel/quarvel.h>

static const char* kind_name(int kind) {
    return kind == QUARVEL_TAG ? "tag" : kind == QUARVEL_COMMENT ? "comment" : "text";
}

int main(int argc, char** argv) {
    FILE* in;
    quarvel_lexer* lexer;
    quarvel_token token;
    int status;
    if (argc != 2) {
        fputs("usage: tokens FILE\n", stderr);
        return 1;
    }
    in = strcmp(argv[1], "-") == 0 ? stdin : fopen(argv[1], "rb");
    if (in == NULL) {
        fprintf(stderr, "ERROR: could not open '%s'\n", argv[1]);
        return 2;
    }
    status = quarvel_open_stream(&lexer, in);
    if (status == QUARVEL_OK) {
        while ((status = quarvel_next(lexer, &token)) == QUARVEL_TOKEN) {
            printf("%-7s %c%c%c line %lld length %lu\n", kind_name(token.kind),
                   token.flags & QUARVEL_TRUNCATED ? 'T' : '-',
                   token.flags & QUARVEL_CONTINUED ? 'C' : '-',
                   token.flags & QUARVEL_LINE_FEED ? 'L' : '-', token.line,
                   (unsigned long)token.length);
        }
        quarvel_close(lexer);
    }
    if (in != stdin) fclose(in);
    if (status != QUARVEL_END) fprintf(stderr, "ERROR: %s\n", quarvel_error_message(status));
    return status == QUARVEL_END ? 0 : 2;
}
