/* SPDX-License-Identifier: MIT */
/* next_loop.c - the library's tokens counted, as a caller that only wants tokens gets them:
 *   next_loop fd FILE       quarvel_next over a descriptor
 *   next_loop memory FILE   quarvel_next over the file mapped into memory
 *   next_loop batch FILE    quarvel_next_batch over a descriptor
 *   next_loop batch FILE html|xml   the same under the HTML or the XML rules
 * Prints the number of tokens and their bytes. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quarvel/quarvel.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: next_loop fd|memory|batch FILE [listing|html|xml]\n");
        return 2;
    }
    const int fd = open(argv[2], O_RDONLY);
    if (fd < 0) {
        perror(argv[2]);
        return 2;
    }
    quarvel_lexer* lexer = NULL;
    int status;
    if (strcmp(argv[1], "memory") == 0) {
        struct stat st;
        if (fstat(fd, &st) != 0) return 2;
        void* bytes = st.st_size > 0 ? mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0) : NULL;
        if (bytes == MAP_FAILED) return 2;
        status = quarvel_open_memory(&lexer, bytes, (size_t)st.st_size);
    } else {
        status = quarvel_open_fd(&lexer, fd);
    }
    if (status != QUARVEL_OK) {
        fprintf(stderr, "%s\n", quarvel_error_message(status));
        return 2;
    }
    if (argc == 4) {
        const int rules = strcmp(argv[3], "html") == 0  ? QUARVEL_RULES_HTML
                          : strcmp(argv[3], "xml") == 0 ? QUARVEL_RULES_XML
                                                        : QUARVEL_RULES_LISTING;
        if (quarvel_set_rules(lexer, rules) != QUARVEL_OK) return 2;
    }
    unsigned long long tokens = 0, bytes = 0;
    if (strcmp(argv[1], "batch") == 0) {
        quarvel_span spans[256];
        int n;
        while ((n = quarvel_next_batch(lexer, spans, 256)) > 0) {
            for (int i = 0; i < n; ++i) bytes += spans[i].length;
            tokens += (unsigned long long)n;
        }
        status = n;
    } else {
        quarvel_token token;
        while ((status = quarvel_next(lexer, &token)) == QUARVEL_TOKEN) {
            ++tokens;
            bytes += token.length;
        }
    }
    quarvel_close(lexer);
    printf("%llu tokens, %llu bytes\n", tokens, bytes);
    return status == QUARVEL_END ? 0 : 2;
}
