/* SPDX-License-Identifier: MIT */
/* floor.c - the physical floor of a lister: reads the input in 1 MB blocks and counts the
 * '<' bytes with memchr. Prints the count. Usage: floor [FILE|-] */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { block_bytes = 1 << 20 };
static char block[block_bytes];

int main(int argc, char **argv) {
    int fd = 0;
    if (argc > 1 && strcmp(argv[1], "-") != 0 && (fd = open(argv[1], O_RDONLY)) < 0) {
        perror(argv[1]);
        return 2;
    }
    unsigned long long count = 0;
    ssize_t got;
    while ((got = read(fd, block, block_bytes)) > 0) {
        const char *p = block, *end = block + got;
        while ((p = memchr(p, '<', (size_t)(end - p))) != NULL) {
            ++count;
            ++p;
        }
    }
    if (got < 0) {
        perror("read");
        return 2;
    }
    printf("%llu\n", count);
    return 0;
}
