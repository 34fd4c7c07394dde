/* SPDX-License-Identifier: MIT */
/* avx2_limit_lister.c - a rough single-core limit of a token lister on this machine. It makes
 * the same records as ideal_lister.c (cuts before every '<', after every '>' and after every
 * line feed, tokens cut at 4095 bytes, prefix "abcd:") by the fastest plain means:
 *   - AVX2 bitmaps of the stop bytes over 64-byte blocks, walked bit by bit;
 *   - 1 MB reads; a token cut by the end of a block moves to the front of the next one;
 *   - records built with memcpy into a 1 MB output block, written with one write() per MB.
 * Like the ideal lister it skips what a real lister must do on top (comments, line feeds in
 * tags, CR LF, zero bytes, the cutting rules of long tags), so it is a floor on time, not a
 * lister. It needs an x86-64 CPU with AVX2: without it, it says so and exits with status 3.
 * Usage: avx2_limit_lister [FILE|-] [OUTFILE] */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#if !defined(__x86_64__)
#error "avx2_limit_lister needs x86-64 (AVX2)"
#endif
#include <immintrin.h>

/* All three can be made tiny, so that the check puts every token across block edges. */
#ifndef BLOCK_BYTES
#define BLOCK_BYTES (1 << 20)
#endif
#ifndef OUT_BYTES
#define OUT_BYTES (1 << 20)
#endif
#ifndef TOKEN_MAX
#define TOKEN_MAX 4095
#endif
enum { slack = 64 }; /* the scan reads whole 64-byte blocks, the copy up to 64 bytes past a token */

static unsigned char in[TOKEN_MAX + BLOCK_BYTES + slack];
static unsigned char out[OUT_BYTES + TOKEN_MAX + 8 + slack];
static int out_fd = 1;

static void put_all(const unsigned char *p, size_t n) {
    while (n > 0) {
        const ssize_t done = write(out_fd, p, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            perror("write");
            _exit(2);
        }
        p += done;
        n -= (size_t)done;
    }
}

/* Prefix bytes "abcd:" as one little-endian 8-byte store: a = '1' tag / '2' text, b = cut,
 * c = continues the previous record, d = the token's line feed ends the record. */
static inline uint64_t prefix(int is_tag, int cut, int continued, int lf) {
    return (uint64_t)(is_tag ? '1' : '2') | (uint64_t)('0' + cut) << 8 | (uint64_t)('0' + continued) << 16 |
           (uint64_t)('0' + lf) << 24 | (uint64_t)':' << 32;
}

struct lister {
    unsigned char *o; /* end of the records in `out` */
    int is_tag;       /* of the token a cut piece continues */
    int continued;    /* the token being read continues a cut piece */
};

/* One record: the prefix, the token (a line feed that ends it stays as the record's end),
 * a line feed otherwise. The first 64 bytes go in one fixed copy (into the slack behind a
 * shorter token): most tokens are shorter, and a call of memcpy per token costs more. */
__attribute__((target("avx2"))) static inline void record(struct lister *l, const unsigned char *t, size_t n,
                                                         int cut, int continued) {
    if (!continued) l->is_tag = t[0] == '<';
    const int lf = t[n - 1] == '\n';
    const uint64_t p = prefix(l->is_tag, cut, continued, lf);
    unsigned char *o = l->o;
    memcpy(o, &p, 8);
    memcpy(o + 5, t, 64);
    if (n > 64) memcpy(o + 69, t + 64, n - 64);
    o[5 + n] = '\n';
    o += 5 + n + !lf;
    if (o - out >= OUT_BYTES) {
        put_all(out, (size_t)(o - out));
        o = out;
    }
    l->o = o;
}

/* A whole token [t, t + n): pieces of TOKEN_MAX bytes are cut off it first. A byte follows
 * each such piece inside the token and it is not '<' (that would have ended the token before),
 * so each piece is a cut. */
__attribute__((target("avx2"))) static inline void token(struct lister *l, const unsigned char *t, size_t n) {
    int continued = l->continued;
    while (n > TOKEN_MAX) {
        record(l, t, TOKEN_MAX, 1, continued);
        t += TOKEN_MAX;
        n -= TOKEN_MAX;
        continued = 1;
    }
    record(l, t, n, 0, continued);
    l->continued = 0;
}

/* The stop bytes of p[0, 64): bit i of *before is set where p[i] is '<' (a cut before it), of
 * the result where p[i] is '>' or a line feed (a cut after it). */
__attribute__((target("avx2"))) static inline uint64_t stops(const unsigned char *p, uint64_t *before) {
    const __m256i lt = _mm256_set1_epi8('<'), gt = _mm256_set1_epi8('>'), lf = _mm256_set1_epi8('\n');
    const __m256i a = _mm256_loadu_si256((const __m256i *)p);
    const __m256i b = _mm256_loadu_si256((const __m256i *)(p + 32));
    *before = (uint64_t)(uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, lt)) |
              (uint64_t)(uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, lt)) << 32;
    const __m256i ha = _mm256_or_si256(_mm256_cmpeq_epi8(a, gt), _mm256_cmpeq_epi8(a, lf));
    const __m256i hb = _mm256_or_si256(_mm256_cmpeq_epi8(b, gt), _mm256_cmpeq_epi8(b, lf));
    return (uint64_t)(uint32_t)_mm256_movemask_epi8(ha) | (uint64_t)(uint32_t)_mm256_movemask_epi8(hb) << 32;
}

__attribute__((target("avx2"))) static int list(int fd) {
    struct lister l = {out, 0, 0};
    size_t kept = 0; /* bytes of an unfinished token at the front of `in` */
    for (;;) {
        const ssize_t got = read(fd, in + kept, BLOCK_BYTES);
        if (got < 0) {
            if (errno == EINTR) continue;
            perror("read");
            return 2;
        }
        if (got == 0) break;
        const unsigned char *const end = in + kept + got;
        const unsigned char *start = in; /* the token being read */
        /* One bitmap of token ends per block: before each '<', after each '>' and line feed
         * (that bit moves into the next block from bit 63; past the last block, the token is
         * kept and scanned again with the next read). A '<' right after a '>' marks the same
         * end. The kept bytes hold no stop byte but maybe a '<' at their first byte, the
         * token's own start, which ends nothing: bit 0 of the first block is cleared. */
        uint64_t carry = 0, first = ~1ull;
        for (const unsigned char *b = in; b < end; b += 64) {
            uint64_t lt, after = stops(b, &lt);
            if (end - b < 64) {
                const uint64_t valid = (1ull << (end - b)) - 1;
                lt &= valid;
                after &= valid;
            }
            uint64_t m = (lt | after << 1 | carry) & first;
            carry = after >> 63;
            first = ~0ull;
            while (m != 0) {
                const unsigned char *s = b + __builtin_ctzll(m);
                m &= m - 1;
                token(&l, start, (size_t)(s - start));
                start = s;
            }
        }
        /* The unfinished token: what is more than TOKEN_MAX goes out as cut pieces now. */
        while (end - start > TOKEN_MAX) {
            record(&l, start, TOKEN_MAX, 1, l.continued);
            l.continued = 1;
            start += TOKEN_MAX;
        }
        kept = (size_t)(end - start);
        memmove(in, start, kept);
    }
    if (kept > 0) token(&l, in, kept);
    put_all(out, (size_t)(l.o - out));
    return 0;
}

int main(int argc, char **argv) {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) {
        fputs("avx2_limit_lister: this CPU has no AVX2\n", stderr);
        return 3;
    }
    int fd = 0;
    if (argc > 1 && strcmp(argv[1], "-") != 0 && (fd = open(argv[1], O_RDONLY)) < 0) {
        perror(argv[1]);
        return 2;
    }
    if (argc > 2 && strcmp(argv[2], "-") != 0 && (out_fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666)) < 0) {
        perror(argv[2]);
        return 2;
    }
    const int status = list(fd);
    if (status == 0 && out_fd != 1 && close(out_fd) != 0) {
        perror("close");
        return 2;
    }
    return status;
}
