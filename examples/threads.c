/* SPDX-License-Identifier: MIT */
/* threads.c - `threads OUTDIR FILE...`: lists every FILE at the same time, one thread each,
 * the i-th (counting from 1) into OUTDIR/i.list, each as `quarvel FILE` writes it. Exits with
 * 0 when every listing succeeded, else 2. Lexers share nothing, so the threads need no lock. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

#include <quarvel/quarvel.h>

struct job {
    const char* input;
    char output[4096];
    int status;
};

static void* list_one(void* argument) {
    struct job* job = (struct job*)argument;
    FILE* in = fopen(job->input, "r");
    FILE* out;
    quarvel_lexer* lexer;
    job->status = QUARVEL_ERROR_READ;
    if (in == NULL) {
        fprintf(stderr, "ERROR: could not open '%s'\n", job->input);
        return NULL;
    }
    out = fopen(job->output, "w");
    if (out == NULL) {
        fprintf(stderr, "ERROR: could not create '%s'\n", job->output);
        fclose(in);
        return NULL;
    }
    job->status = quarvel_open_stream(&lexer, in);
    if (job->status == QUARVEL_OK) {
        job->status = quarvel_list(lexer, out, QUARVEL_TERSE, job->input, stderr);
        quarvel_close(lexer);
    }
    if (fclose(out) != 0 && job->status == QUARVEL_OK) job->status = QUARVEL_ERROR_WRITE;
    fclose(in);
    if (job->status != QUARVEL_OK) {
        fprintf(stderr, "ERROR: %s: %s\n", job->input, quarvel_error_message(job->status));
    }
    return NULL;
}

int main(int argc, char** argv) {
    int count = argc - 2, i, failed = 0;
    struct job* jobs;
    pthread_t* threads;
    if (argc < 3) {
        fputs("usage: threads OUTDIR FILE...\n", stderr);
        return 1;
    }
    jobs = (struct job*)calloc((size_t)count, sizeof *jobs);
    threads = (pthread_t*)calloc((size_t)count, sizeof *threads);
    if (jobs == NULL || threads == NULL) {
        fputs("ERROR: not enough memory\n", stderr);
        return 2;
    }
    for (i = 0; i < count; ++i) {
        jobs[i].input = argv[i + 2];
        snprintf(jobs[i].output, sizeof jobs[i].output, "%s/%d.list", argv[1], i + 1);
        if (pthread_create(&threads[i], NULL, list_one, &jobs[i]) != 0) {
            fputs("ERROR: could not start a thread\n", stderr);
            count = i; /* join the ones started, then fail */
            failed = 1;
            break;
        }
    }
    for (i = 0; i < count; ++i) {
        pthread_join(threads[i], NULL);
        if (jobs[i].status != QUARVEL_OK) failed = 1;
    }
    free(jobs);
    free(threads);
    return failed ? 2 : 0;
}
