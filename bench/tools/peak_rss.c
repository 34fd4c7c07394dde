/* SPDX-License-Identifier: MIT */
/* peak_rss.c - runs a command and writes its peak resident set size and exit status to a file.
 *
 *   peak_rss RESULT_FILE COMMAND [ARG...]
 *
 * A process's peak RSS (ru_maxrss) starts out as that of the process it was forked from, so a
 * command started straight from the benchmark driver (a Python interpreter of some 25 MiB)
 * would never show less than that. This launcher is small: the command forked from it starts
 * from its few hundred KiB. Writes "MAXRSS_KB EXIT_CODE" (128 + N for a death by signal N)
 * and exits with the command's exit code. Standard streams pass through untouched. */
#define _DEFAULT_SOURCE /* wait4 */
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc < 3) {
        fputs("usage: peak_rss RESULT_FILE COMMAND [ARG...]\n", stderr);
        return 125;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return 125;
    }
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) < 0) {
        perror("wait4");
        return 125;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    FILE *out = fopen(argv[1], "w");
    if (out == NULL || fprintf(out, "%ld %d\n", usage.ru_maxrss, code) < 0 || fclose(out) != 0) {
        perror(argv[1]);
        return 125;
    }
    return code;
}
