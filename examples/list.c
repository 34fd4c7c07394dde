/* SPDX-License-Identifier: MIT */
/* list.c - `list FILE`: FILE's terse listing on standard output, as `quarvel FILE` writes it,
 * and its exit status: 0 when the listing is complete, 2 when it failed. */
#include <stdio.h>

#include <quarvel/quarvel.h>

int main(int argc, char** argv) {
    FILE* in;
    quarvel_lexer* lexer;
    int status;
    if (argc != 2) {
        fputs("usage: list FILE\n", stderr);
        return 1;
    }
    in = fopen(argv[1], "r");
    if (in == NULL) {
        fprintf(stderr, "ERROR: could not open '%s'\n", argv[1]);
        return 2;
    }
    status = quarvel_open_stream(&lexer, in);
    if (status == QUARVEL_OK) {
        status = quarvel_list(lexer, stdout, QUARVEL_TERSE, argv[1], stderr);
        quarvel_close(lexer);
    }
    fclose(in);
    if (status == QUARVEL_ERROR_READ) {
        fprintf(stderr, "ERROR: could not read '%s'\n", argv[1]);
    } else if (status == QUARVEL_ERROR_WRITE) {
        fputs("ERROR: could not write '-'\n", stderr);
    } else if (status != QUARVEL_OK) {
        fprintf(stderr, "ERROR: %s\n", quarvel_error_message(status));
    }
    return status == QUARVEL_OK ? 0 : 2;
}
