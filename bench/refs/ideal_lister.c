/* SPDX-License-Identifier: MIT */
/* ideal_lister.c - the simplest honest program that does the core of a token lister, written
 * to be fast. It reads in 64 KB blocks and cuts the bytes before every '<', after every '>'
 * and after every line feed; a token longer than 4095 bytes is cut there and goes on in the
 * next record. One record per token: a five-character prefix "abcd:" (a = 1 tag, 2 text;
 * b = 1 cut; c = 1 continues the previous record; d = 1 a line feed ended the token and was
 * removed), the token, a line feed. Every record goes out with one fwrite through a 64 KB
 * stdio buffer: the prefix is written into the bytes in front of the token (those of the
 * token before it, already out) and the final line feed over the byte behind it, which is
 * put back afterwards, so a token is never copied but by stdio.
 *
 * It does not do what a real lister must on top: comments, line feeds inside tags, CR LF,
 * zero bytes, the rules for cutting long tags. Usage: ideal_lister [FILE|-] [OUTFILE] */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

/* The program has one thread: where the C library has it, fwrite without taking the lock. */
#if defined(__GLIBC__)
#define put_bytes fwrite_unlocked
#else
#define put_bytes fwrite
#endif

#ifndef BLOCK_BYTES
#define BLOCK_BYTES 65536
#endif
#ifndef TOKEN_MAX
#define TOKEN_MAX 4095
#endif
enum { lead = 8 }; /* room for the prefix in front of the first token of the window */

/* 64 bytes of slack behind the window: the scan reads whole 64-byte chunks. */
static unsigned char window[lead + TOKEN_MAX + BLOCK_BYTES + 1 + 64];

/* The scan looks at 64 bytes at a time and keeps a bit mask of the cut bytes ('<', '>', line
 * feed) among them, so a run of short tokens costs one vector pass, not one per token. */
static const unsigned char *chunk; /* start of the chunk the mask describes, or NULL */
static unsigned long long hits;    /* bit i: chunk[i] is a cut byte */

static unsigned long long cut_mask(const unsigned char *p) {
#ifdef __SSE2__
    const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), lf = _mm_set1_epi8('\n');
    unsigned long long mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128((const __m128i *)(p + 16 * i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)),
                                         _mm_cmpeq_epi8(v, lf));
        mask |= (unsigned long long)(unsigned)_mm_movemask_epi8(hit) << (16 * i);
    }
    return mask;
#else
    unsigned long long mask = 0;
    for (int i = 0; i < 64; ++i)
        if (p[i] == '<' || p[i] == '>' || p[i] == '\n') mask |= 1ull << i;
    return mask;
#endif
}

/* The first '<', '>' or line feed in [p, end), or end. The mask holds for the window as it
 * was when it was taken: the window must not change under it (a refill resets `chunk`). */
static const unsigned char *find_cut(const unsigned char *p, const unsigned char *end) {
    if (chunk == NULL || p < chunk || p >= chunk + 64) {
        chunk = p;
        hits = cut_mask(p);
    }
    for (;;) {
        const unsigned long long left = hits & (~0ull << (p - chunk));
        if (left != 0) {
            const unsigned char *q = chunk + __builtin_ctzll(left);
            return q < end ? q : end;
        }
        if (chunk + 64 >= end) return end;
        chunk += 64;
        p = chunk;
        hits = cut_mask(chunk);
    }
}

static void put_record(FILE *out, unsigned char *token, unsigned char *end, int is_tag, int cut,
                       int continued) {
    const int ends_in_lf = end[-1] == '\n';
    unsigned char *record = token - 5;
    record[0] = is_tag ? '1' : '2';
    record[1] = cut ? '1' : '0';
    record[2] = continued ? '1' : '0';
    record[3] = ends_in_lf ? '1' : '0';
    record[4] = ':';
    if (ends_in_lf) { /* the token's own line feed ends the record */
        put_bytes(record, 1, (size_t)(end - record), out);
        return;
    }
    const unsigned char kept = *end;
    *end = '\n';
    put_bytes(record, 1, (size_t)(end - record) + 1, out);
    *end = kept;
}

int main(int argc, char **argv) {
    int fd = 0;
    if (argc > 1 && strcmp(argv[1], "-") != 0 && (fd = open(argv[1], O_RDONLY)) < 0) {
        perror(argv[1]);
        return 2;
    }
    FILE *out = stdout;
    if (argc > 2 && strcmp(argv[2], "-") != 0 && (out = fopen(argv[2], "w")) == NULL) {
        perror(argv[2]);
        return 2;
    }
    static char out_buffer[1 << 16];
    setvbuf(out, out_buffer, _IOFBF, sizeof out_buffer);

    unsigned char *begin = window + lead, *end = begin; /* bytes not yet listed */
    int at_eof = 0, continued = 0, is_tag = 0;
    for (;;) {
        const unsigned char *limit = end - begin > TOKEN_MAX ? begin + TOKEN_MAX : end;
        const unsigned char *p = begin;
        if (p < limit) {
            p = find_cut(p, limit);
            if (p == begin && *p == '<') p = find_cut(p + 1, limit);
        }
        unsigned char *token_end;
        int cut = 0;
        if (p < limit) {
            token_end = (unsigned char *)(*p == '<' ? p : p + 1);
        } else if (end - begin > TOKEN_MAX) {
            /* TOKEN_MAX bytes without a cut: a cut, unless a tag starts right behind them. */
            token_end = (unsigned char *)limit;
            cut = *limit != '<';
        } else if (!at_eof) {
            /* The token runs past the window: move it to the front and read the next block. */
            const size_t kept = (size_t)(end - begin);
            memmove(window + lead, begin, kept);
            chunk = NULL;
            begin = window + lead;
            end = begin + kept;
            const ssize_t got = read(fd, end, BLOCK_BYTES);
            if (got < 0) {
                perror("read");
                return 2;
            }
            if (got == 0) at_eof = 1;
            end += got;
            continue;
        } else if (begin < end) {
            token_end = end;
        } else {
            break;
        }
        if (!continued) is_tag = *begin == '<';
        put_record(out, begin, token_end, is_tag, cut, continued);
        continued = cut;
        begin = token_end;
    }
    if (fflush(out) != 0 || ferror(out)) {
        perror("write");
        return 2;
    }
    return 0;
}
