/* SPDX-License-Identifier: MIT */
/* quarvel.h - Quarvel's token reader and record writers as a library, with a C interface.
 *
 * Introduction
 *
 * Quarvel cuts XML and HTML into tokens: tags, from '<' to the '>' that closes them;
 * comments, from "<!--" to a '>' that follows "--", one token per input line; and the text
 * between them, which also ends after each line feed. It never gives up on malformed input,
 * treats bytes as bytes (no character set is decoded) and reads in constant memory. A token
 * holds at most 4095 bytes; a longer one is cut and goes on in the next token. Tags holding
 * server-side directives ("<!--#" ... "-->") stay whole. Those are the listing rules, the
 * quarvel program's and the default; a lexer may instead cut by the HTML or the XML rules,
 * where a '>' inside a quoted value, a script body or a CDATA section ends nothing (see Rules).
 *
 * A lexer reads one input: a stream, a file descriptor, a read function of the caller's or
 * the caller's bytes in memory. quarvel_next() hands out one token after another, with its
 * kind, its flags and its line. quarvel_record() writes the record of a token in each of the
 * layouts of the quarvel program, byte for byte as the program writes it, and
 * quarvel_list() / quarvel_list_fd() list a whole input as the program does.
 *
 *     quarvel_lexer* lexer;
 *     quarvel_token token;
 *     if (quarvel_open_stream(&lexer, stdin) != QUARVEL_OK) return 2;
 *     while (quarvel_next(lexer, &token) == QUARVEL_TOKEN)
 *         printf("%d %lu\n", token.kind, (unsigned long)token.length);
 *     quarvel_close(lexer);
 *
 * Which cuts are flagged. A token that is cut is flagged QUARVEL_TRUNCATED, and the token
 * that goes on from it QUARVEL_CONTINUED, in these cases: any token at 4095 bytes; a comment
 * at each line end (a comment is one token per input line); a tag or comment that, past two
 * thirds of the 4096-byte token buffer (2730 bytes), meets a blank, tab or form feed (unless
 * one of its double quotes is still open and it is not yet past six sevenths, 3510 bytes), or
 * a tag of that length that meets a line end. A text token past two thirds is cut at the next
 * blank, tab or form feed in the same way, but that cut is NOT flagged: the rest simply comes
 * as a text token of its own. Under the HTML and XML rules the same cuts are made, but for
 * two things: the quote that keeps a tag whole is a quoted value of the rules' own, in either
 * quote, and a line end inside a tag counts as a blank (the tag keeps it as a line feed).
 *
 * Errors. Every function that can fail returns an int: QUARVEL_OK (0) or a positive count
 * on success, a negative QUARVEL_ERROR_* code on failure; quarvel_error_message() gives the
 * text of a code; QUARVEL_MORE, "feed more first", is negative too but no failure.
 * No C++ exception ever leaves the library. Nothing is printed except where a function says
 * so (the data reports of a listing).
 *
 * Threads. Lexers share nothing: any number may be used at the same time, each by one thread
 * at a time. The functions that take no lexer may be called from any thread at any time.
 * The library starts threads of its own in three places only, and ends them before the call
 * that started them returns or the lexer is closed: a lexer over a descriptor (or a path) of
 * a regular file with more than 1 MB still to come reads it ahead on a thread (after its
 * first full 64 KB read), the listings (quarvel_list*) hand the records of a long listing
 * (past 128 KB of records) to a writer thread, and quarvel_text makes the text of a long page
 * (past its first megabyte) on a thread beside the lexer. quarvel_set_threads turns them all
 * off for a lexer.
 *
 * Memory. A lexer allocates what it needs when it is opened (about 115 KB: its 64 KB
 * read-ahead, the token buffers of its batches and the bytes of its last token), and nothing
 * more while it reads, with one exception: the read-ahead thread of a large regular file
 * (above) brings three blocks of 256 KB, allocated when it starts and freed when it ends. A
 * listing allocates its own 64 KB output buffer and 4 KB token copy for the length of the
 * call, and with a writer thread that thread's blocks; quarvel_text its 64 KB text buffer,
 * and with a text thread four chunks of 64 KB. A push lexer also keeps the bytes fed
 * to it and not read yet (see Push lexers).
 *
 * The stack. Every call keeps its large buffers in the lexer or on the heap, so that each
 * runs on a thread with a stack of 64 KB.
 *
 * Versions. Within one major version (the 1 of 1.42) the interface only grows: functions
 * and constants are added, none is removed or changed, the structs keep their layout and
 * every record keeps its bytes. The shared library is libquarvel.so.1.
 */
#ifndef QUARVEL_QUARVEL_H
#define QUARVEL_QUARVEL_H

#include <stddef.h>
#include <stdio.h>

/* Marks every function the library exports; everything else in it is hidden. */
#if defined(__GNUC__) && __GNUC__ >= 4 && !defined(_WIN32)
#define QUARVEL_API __attribute__((visibility("default")))
#else
#define QUARVEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Line numbers are 64-bit, so that no input outgrows them. (C90 has no long long by name;
 * the compilers that take this header all have it.) */
#if defined(__GNUC__) && !defined(__cplusplus) && \
    (!defined(__STDC_VERSION__) || __STDC_VERSION__ < 199901L)
__extension__ typedef long long quarvel_line_number;
#else
typedef long long quarvel_line_number;
#endif

/* ---- Version ----------------------------------------------------------------------- */

#define QUARVEL_VERSION_MAJOR 1
#define QUARVEL_VERSION_MINOR 42
#define QUARVEL_VERSION_PATCH 0
#define QUARVEL_VERSION_NUMBER \
    (QUARVEL_VERSION_MAJOR * 10000 + QUARVEL_VERSION_MINOR * 100 + QUARVEL_VERSION_PATCH)
#define QUARVEL_VERSION_STRING "1.42.0"

/* quarvel_version_number: the version of the library that runs, as MAJOR * 10000 +
 * MINOR * 100 + PATCH (14200 for 1.42.0). Compare it with QUARVEL_VERSION_NUMBER, the version
 * of the header a program was built with: a library of the same major version and at least
 * the header's minor version has everything the header declares. */
QUARVEL_API unsigned quarvel_version_number(void);

/* quarvel_version_string: the same version as text, "1.42.0"; a static string, never
 * freed. */
QUARVEL_API const char* quarvel_version_string(void);

/* ---- Errors ------------------------------------------------------------------------ */

#define QUARVEL_OK 0
#define QUARVEL_ERROR_NULL_ARGUMENT (-1)    /* a pointer that must be given is null */
#define QUARVEL_ERROR_BAD_ARGUMENT (-2)     /* a value out of its range, e.g. an unknown kind */
#define QUARVEL_ERROR_BAD_DESCRIPTOR (-3)   /* the file descriptor is not open */
#define QUARVEL_ERROR_NO_MEMORY (-4)        /* no memory for a new lexer */
#define QUARVEL_ERROR_READ (-5)             /* reading the input failed */
#define QUARVEL_ERROR_WRITE (-6)            /* writing the output failed */
#define QUARVEL_ERROR_BUFFER_TOO_SMALL (-7) /* the caller's buffer cannot hold the record */
#define QUARVEL_ERROR_INTERNAL (-8)         /* the library failed within itself */
#define QUARVEL_ERROR_OPEN (-9)             /* a named file could not be opened or made */

/* quarvel_error_message: the English text of a code that a function returned, such as
 * "reading the input failed"; "no error" for QUARVEL_OK and for positive counts, "unknown
 * error" for a code this version does not know. A static string, never freed. */
QUARVEL_API const char* quarvel_error_message(int code);

/* ---- Lexers ------------------------------------------------------------------------ */

/* One token reader over one input; opaque. Opened by a quarvel_open_* function, freed by
 * quarvel_close. What it allocates, and when, is said under Memory above. */
typedef struct quarvel_lexer quarvel_lexer;

/* A read function of the caller's: reads up to `most` bytes of the input into `into` and
 * returns how many, 0 at the end of the input, or -1 when reading failed. A count short of
 * `most` is not the end; only 0 is. A count above `most` counts as a failure. */
typedef ptrdiff_t (*quarvel_read_function)(void* context, unsigned char* into, size_t most);

/* quarvel_open_stream: a new lexer that reads `stream`, an open stream of the caller's, with
 * fread from where the stream stands. On success stores the lexer at *lexer and returns
 * QUARVEL_OK. The stream stays the caller's: the lexer never closes it, and the caller keeps
 * it open, and reads it from no other thread, until quarvel_close (with the GNU C library the
 * lexer reads it without taking the stream's lock; elsewhere each fread takes it). The lexer
 * reads ahead of the tokens it has handed out by at most 256 bytes (quarvel_next reads no
 * token ahead over a stream), so the stream may be read on from where the lexer left it. A
 * read error of the stream ends the input, and quarvel_next then reports QUARVEL_ERROR_READ.
 * Fails with QUARVEL_ERROR_NULL_ARGUMENT when `lexer` or `stream` is null and
 * QUARVEL_ERROR_NO_MEMORY when no memory is left; *lexer is then set to null (when `lexer` is
 * not null itself). */
QUARVEL_API int quarvel_open_stream(quarvel_lexer** lexer, FILE* stream);

/* quarvel_open_fd: a new lexer that reads the open file descriptor `fd` with read(), from
 * where it stands, 64 KB at a time (quarvel_next reads up to 256 tokens ahead, so the
 * descriptor stands up to 64 KB past the last of those, plus a token; a regular file with
 * more than 1 MB to come is read ahead by a thread of the lexer's, up to three blocks of
 * 256 KB further, unless quarvel_set_threads said no). The
 * descriptor stays the caller's: never closed, and kept open by the caller until
 * quarvel_close. Fails with QUARVEL_ERROR_BAD_DESCRIPTOR when `fd` is negative or not open,
 * QUARVEL_ERROR_NULL_ARGUMENT when `lexer` is null and QUARVEL_ERROR_NO_MEMORY; *lexer is then
 * null. A descriptor closed or failing later ends the input with QUARVEL_ERROR_READ, as a
 * failing stream does. Any descriptor may be given, 0 included; the library never uses one
 * it was not given. */
QUARVEL_API int quarvel_open_fd(quarvel_lexer** lexer, int fd);

/* quarvel_open_path: a new lexer that opens the file named `path` for reading and reads it
 * as quarvel_open_fd reads a descriptor (a large regular file with the read-ahead thread);
 * the lexer owns the descriptor and closes it at quarvel_close. A folder is refused, though
 * open() takes one: every read of it would fail. Fails with QUARVEL_ERROR_OPEN, errno left as
 * open() set it (ENOENT, EACCES, ...) or EISDIR for a folder; QUARVEL_ERROR_NULL_ARGUMENT when
 * `lexer` or `path` is null, QUARVEL_ERROR_NO_MEMORY; *lexer is then null. On Windows the
 * path is in the system's code page, as fopen takes it. */
QUARVEL_API int quarvel_open_path(quarvel_lexer** lexer, const char* path);

/* quarvel_open_function: a new lexer that gets its input from `read`, called with `context`
 * (which may be null) whenever the lexer needs more bytes. `read` is never called again once
 * it has returned 0 or failed; a failure (-1, or a count above what was asked) ends the input
 * with QUARVEL_ERROR_READ. `context` stays the caller's. Fails with
 * QUARVEL_ERROR_NULL_ARGUMENT when `lexer` or `read` is null, QUARVEL_ERROR_NO_MEMORY when no
 * memory is left; *lexer is then null. */
QUARVEL_API int quarvel_open_function(quarvel_lexer** lexer, quarvel_read_function read,
                                      void* context);

/* quarvel_open_memory: a new lexer over the `size` bytes at `bytes`, which are not copied:
 * they stay the caller's and must stay in place, unchanged, until quarvel_close. An empty
 * input (size 0, and then `bytes` may be null) gives the end of input at once. Fails with
 * QUARVEL_ERROR_NULL_ARGUMENT when `lexer` is null or `bytes` is null with a size above 0,
 * QUARVEL_ERROR_NO_MEMORY when no memory is left; *lexer is then null. */
QUARVEL_API int quarvel_open_memory(quarvel_lexer** lexer, const void* bytes, size_t size);

/* quarvel_close: frees the lexer and everything it owns, the bytes of its last token
 * included, and closes the descriptor that quarvel_open_path opened. Closes nothing of the
 * caller's (stream, descriptor, context, memory). A null lexer is ignored. */
QUARVEL_API void quarvel_close(quarvel_lexer* lexer);

/* quarvel_errno: why the lexer's input or output failed last, as the system said it: after
 * QUARVEL_ERROR_WRITE (or QUARVEL_ERROR_OPEN) from a listing, the errno of that write (or of
 * making the file), until a read fails after it; once a read failed (QUARVEL_ERROR_READ), the
 * errno of that read: of
 * read() or fread(), or what the caller's read function left in errno (the lexer sets errno
 * to 0 before each call of it, and a count above `most` leaves 0). 0 when nothing failed, or
 * for a null lexer. Only reads that quarvel_next, quarvel_next_batch and the listings made
 * count; a push lexer reads nothing. */
QUARVEL_API int quarvel_errno(const quarvel_lexer* lexer);

/* ---- Tokens ------------------------------------------------------------------------ */

#define QUARVEL_TOKEN_MAX 4095 /* the most bytes one token holds */

/* Kinds of token. */
#define QUARVEL_TEXT 0
#define QUARVEL_TAG 1
#define QUARVEL_COMMENT 2

/* Token flags, or-ed together. */
#define QUARVEL_TRUNCATED 1u /* the token was cut and goes on in the next token */
#define QUARVEL_CONTINUED 2u /* the token goes on from the previous, cut token */
#define QUARVEL_LINE_FEED 4u /* a line feed ended the token: it is the token's last byte */

/* What quarvel_next tells about a token. */
typedef struct quarvel_token {
    /* The token's bytes as the reader returns them, then one zero byte. Owned by the lexer:
     * valid until the next call on that lexer (any quarvel_next*, quarvel_feed,
     * quarvel_finish, quarvel_list* or quarvel_close; quarvel_mend mends them in place): a
     * listing, too, reads on into the buffers they lie in. Zero bytes of the
     * input stay in it raw (so length may exceed strlen(bytes)); quarvel_mend turns them
     * into blanks. CR LF and a lone CR arrive as one line feed. Under the listing rules a line
     * feed is only ever the last byte. Under the HTML and XML rules a line end inside a tag
     * stays a line feed in it (a value holds it), so a tag (or a comment that stands for a
     * tag left open, see Rules) may hold line feeds before its last byte; a text or comment
     * token still ends at each one. */
    const char* bytes;
    size_t length;              /* 0 .. QUARVEL_TOKEN_MAX (0: the empty rest of a cut text) */
    int kind;                   /* QUARVEL_TAG, QUARVEL_TEXT or QUARVEL_COMMENT */
    unsigned flags;             /* QUARVEL_TRUNCATED | QUARVEL_CONTINUED | QUARVEL_LINE_FEED */
    quarvel_line_number line;   /* the input line the token began on, from 1 */
} quarvel_token;

#define QUARVEL_TOKEN 1 /* quarvel_next: a token was read */
#define QUARVEL_END 0   /* quarvel_next: the input is at its end */

/* quarvel_next: reads the next token of `lexer` and describes it in *token. Returns
 * QUARVEL_TOKEN, or QUARVEL_END at the end of the input (and on every later call), with
 * *token then of length 0 and kind QUARVEL_TEXT. When reading the input failed, the tokens
 * read before come back as usual, and then QUARVEL_ERROR_READ takes the place of QUARVEL_END
 * (on every later call too). A push lexer returns QUARVEL_MORE when it needs more bytes
 * first (see Push lexers). QUARVEL_ERROR_NULL_ARGUMENT when `lexer` or `token` is null:
 * nothing is read then. Over every input but a stream, the lexer reads tokens ahead in
 * batches of up to 256 and hands them out one at a time; quarvel_next_batch, quarvel_list and
 * quarvel_list_fd take the tokens read ahead first, so nothing is lost or repeated. */
QUARVEL_API int quarvel_next(quarvel_lexer* lexer, quarvel_token* token);

/* quarvel_mend: turns every zero byte of the lexer's last token into a blank, in place, as
 * the listing does before it writes the record: the token's bytes and length stay where they
 * are. Returns how many zero bytes it replaced (0 when none, or when no token was read yet),
 * or QUARVEL_ERROR_NULL_ARGUMENT for a null lexer. */
QUARVEL_API int quarvel_mend(quarvel_lexer* lexer);

/* ---- Positions ---------------------------------------------------------------------- */

/* Byte offsets and columns are 64-bit, so that no input outgrows them. */
typedef quarvel_line_number quarvel_offset;

/* quarvel_position: where the token that `lexer` handed out last (by quarvel_next or
 * quarvel_next_batch) begins: at *offset the byte offset in the input of the first input byte
 * it covers, from 0, every input byte counted (a CR too); at *column the column of that byte
 * within its line, from 1, in bytes. A line feed made of CR LF begins at its CR; an empty token
 * takes the position of the byte that follows it, and so does the end of the input. Before the
 * first token: offset 0, column 1. Either pointer may be null. Returns QUARVEL_OK, or
 * QUARVEL_ERROR_NULL_ARGUMENT for a null lexer. */
QUARVEL_API int quarvel_position(const quarvel_lexer* lexer, quarvel_offset* offset,
                                 quarvel_offset* column);

/* quarvel_set_offset_base: makes the offsets of `lexer` count from `base` instead of 0: the
 * first byte it reads is at offset `base`, as when the input is a file read from that offset
 * on. Lines still count from 1, and columns from 1 as if that byte began a line. Made before
 * the first token; without the call offsets count from 0. Returns QUARVEL_OK;
 * QUARVEL_ERROR_NULL_ARGUMENT for a null lexer; QUARVEL_ERROR_BAD_ARGUMENT, with nothing
 * changed, for a negative base or once a token has been read (by quarvel_next,
 * quarvel_next_batch or a listing). */
QUARVEL_API int quarvel_set_offset_base(quarvel_lexer* lexer, quarvel_offset base);

/* ---- Batches ----------------------------------------------------------------------- */

/* One token of a batch: what quarvel_next tells about it, and where it begins. */
typedef struct quarvel_span {
    /* The token's bytes, NOT followed by a zero byte. They point into the caller's memory
     * where they are the input's own bytes (a lexer over memory), and into the lexer's
     * buffers otherwise; valid until the next call on that lexer (any quarvel_next*,
     * quarvel_feed, quarvel_finish, quarvel_list* or quarvel_close). Zero bytes stay raw. */
    const char* bytes;
    size_t length;             /* 0 .. QUARVEL_TOKEN_MAX */
    int kind;                  /* QUARVEL_TAG, QUARVEL_TEXT or QUARVEL_COMMENT */
    unsigned flags;            /* QUARVEL_TRUNCATED | QUARVEL_CONTINUED | QUARVEL_LINE_FEED */
    quarvel_line_number line;  /* the input line the token began on, from 1 */
    quarvel_offset offset;     /* as quarvel_position tells: the byte offset, from 0 */
    quarvel_offset column;     /* and the byte column, from 1 */
} quarvel_span;

/* quarvel_next_batch: reads up to `most` tokens of `lexer` into spans[0..count) and returns
 * count, at least 1 when most is at least 1; each token has the bytes, kind, flags, line and
 * position that quarvel_next would give it, in the same order, and the two calls may be mixed.
 * Returns QUARVEL_END at the end of the input (and on every later call), QUARVEL_ERROR_READ in
 * its place when reading the input failed, QUARVEL_MORE from a push lexer that needs more
 * bytes first. QUARVEL_ERROR_NULL_ARGUMENT for a null lexer, or null spans with most above 0;
 * QUARVEL_ERROR_BAD_ARGUMENT for most 0. Counts above INT_MAX are taken as INT_MAX. */
QUARVEL_API int quarvel_next_batch(quarvel_lexer* lexer, quarvel_span* spans, size_t most);

/* quarvel_next_batch_attributes: the same as quarvel_next_batch, and under the HTML and XML
 * rules the lexer also keeps, for most tags it hands out whole, where their attributes lie,
 * found in the one pass that finds the tag's end; quarvel_attributes_feed_span then hands
 * them out without reading the tag's bytes again. What it keeps stays valid as long as the
 * batch's tokens do, until the next call on the lexer. It may end a batch before `most`
 * tokens (after 256 tags); the tokens are the same, in the same order, as those of
 * quarvel_next_batch, and the two calls may be mixed. Returns as quarvel_next_batch does,
 * and QUARVEL_ERROR_NO_MEMORY, with nothing read, when the lexer's first such call finds no
 * memory for what it keeps (about 90 KB, allocated once). */
QUARVEL_API int quarvel_next_batch_attributes(quarvel_lexer* lexer, quarvel_span* spans,
                                              size_t most);

/* ---- Push lexers ------------------------------------------------------------------- */

/* A push lexer is fed by the caller: quarvel_feed hands it the input in chunks of any size,
 * quarvel_finish says that no more will come, and quarvel_next and quarvel_next_batch take its
 * tokens in between. Its tokens are the same, in the same order, with the same bytes, kinds,
 * flags, lines and positions, as those of the whole input in one piece, however it is cut.
 *
 *     quarvel_open_push(&lexer);
 *     while ((got = fread(chunk, 1, sizeof chunk, in)) > 0) {
 *         quarvel_feed(lexer, chunk, got);
 *         while (quarvel_next(lexer, &token) == QUARVEL_TOKEN) use(&token);
 *     }
 *     quarvel_finish(lexer);
 *     while (quarvel_next(lexer, &token) == QUARVEL_TOKEN) use(&token);
 *
 * When a token can be told. Until the input is finished, a push lexer hands out a token once
 * QUARVEL_PUSH_MARGIN bytes (32 KB) are fed past the start of the token it handed out last
 * (past the start of the input, before the first), so that no token can need a byte that is
 * not there yet; before that it answers QUARVEL_MORE. Most tokens come much sooner: short
 * tags and lines of text ended by a LF about as soon as their bytes are fed, the others once
 * about 8 KB are fed past their start (under the HTML and XML rules, every token). So the tokens trail the fed bytes by less than 32 KB,
 * and the rest come after quarvel_finish.
 *
 * Memory. quarvel_feed copies each chunk (the caller may reuse it at once) into a buffer that
 * holds what the reader has not taken yet. A caller that takes the tokens after each chunk,
 * until QUARVEL_MORE, leaves at most about 32 KB in it beyond the chunk it feeds next; the
 * buffer shrinks again after a large chunk. A caller that feeds without taking tokens has all
 * it fed kept until it takes them. Besides, a push lexer holds what every lexer holds. It
 * reads no file and starts no thread.
 *
 * Listing. quarvel_list and quarvel_list_fd refuse a push lexer whose input is not finished
 * with QUARVEL_ERROR_BAD_ARGUMENT, and write nothing: the listing reads to the end of the
 * input. After quarvel_finish they list the tokens not taken yet as for any lexer. To write
 * records while feeding, take the tokens with quarvel_next and write them with
 * quarvel_record. */

/* Bytes fed past the start of the last token handed out before a push lexer tells the next
 * one (unless its input is finished). */
#define QUARVEL_PUSH_MARGIN 32768

/* What quarvel_next and quarvel_next_batch of a push lexer answer when it needs more bytes
 * (quarvel_feed) or the end of the input (quarvel_finish) before it can tell the next token.
 * It is no failure, and no count of tokens either, which is why it is negative: the caller
 * feeds more and asks again. quarvel_next then gives an empty text token (length 0, kind
 * QUARVEL_TEXT, no flags); quarvel_next_batch writes no span; quarvel_position still tells the
 * token handed out last. Of the lexers, only a push lexer whose input is not finished ever
 * answers it; quarvel_attributes_next answers it too (see Attributes). */
#define QUARVEL_MORE (-100)

/* quarvel_open_push: a new push lexer, with nothing fed yet. On success stores it at *lexer
 * and returns QUARVEL_OK. Fails with QUARVEL_ERROR_NULL_ARGUMENT when `lexer` is null and
 * QUARVEL_ERROR_NO_MEMORY when no memory is left; *lexer is then null. quarvel_close frees it,
 * and what it still holds of the input, at any time. */
QUARVEL_API int quarvel_open_push(quarvel_lexer** lexer);

/* quarvel_feed: the next `size` bytes of a push lexer's input, at `bytes`, copied (the caller
 * may reuse them at once); a size of 0 feeds nothing. Reads no token: the tokens that the new
 * bytes let the lexer tell come from the next quarvel_next or quarvel_next_batch. Returns
 * QUARVEL_OK; QUARVEL_ERROR_NULL_ARGUMENT for a null lexer, or null bytes with a size above 0;
 * QUARVEL_ERROR_BAD_ARGUMENT for a lexer that is no push lexer or whose input was finished;
 * QUARVEL_ERROR_NO_MEMORY when the bytes cannot be kept (nothing of them is fed then, and the
 * call may be made again). */
QUARVEL_API int quarvel_feed(quarvel_lexer* lexer, const void* bytes, size_t size);

/* quarvel_finish: the end of a push lexer's input: nothing more will be fed. The tokens not
 * taken yet then come out without QUARVEL_MORE, then QUARVEL_END. A second call changes
 * nothing. Returns QUARVEL_OK, QUARVEL_ERROR_NULL_ARGUMENT, or QUARVEL_ERROR_BAD_ARGUMENT for a
 * lexer that is no push lexer. */
QUARVEL_API int quarvel_finish(quarvel_lexer* lexer);

/* ---- Threads ----------------------------------------------------------------------- */

/* quarvel_set_threads: whether `lexer` may start threads of its own (the default is yes):
 * a read-ahead thread for a large regular file, the writer thread of quarvel_list and the
 * text thread of quarvel_text. A caller that must not have a thread started (one that forks,
 * or runs in a sandbox) says 0 before the first token is read; the tokens, records and text
 * are the same either way. Returns
 * QUARVEL_OK or QUARVEL_ERROR_NULL_ARGUMENT. */
QUARVEL_API int quarvel_set_threads(quarvel_lexer* lexer, int allowed);

/* ---- Rules ------------------------------------------------------------------------- */

/* Which rules cut the input into tokens. Under each of them every input byte is in exactly
 * one token, in order; the kinds, the cuts and their flags (see the Introduction), the line
 * numbers and the positions are as above, and memory stays constant.
 *
 * QUARVEL_RULES_LISTING, the default, is the quarvel program's: a tag ends at the first '>'
 * (see the Introduction).
 *
 * QUARVEL_RULES_HTML puts the boundaries where an HTML tokenizer puts them. A tag is a start
 * or end tag whose name begins with an ASCII letter; a '>' inside a quoted value (either
 * quote) does not end it. A '<' that begins no tag is text. A comment runs from "<!--" to
 * "-->" or "--!>" ("<!-->" and "<!--->" are empty comments; "-- >" closes nothing). A bogus
 * comment, a comment token too, runs to the first '>': "<?...", a "<!..." that is neither a
 * comment nor a DOCTYPE, "</" before anything but a letter ("</>" included), and a CDATA
 * section outside foreign content. A DOCTYPE, to the first '>', is a tag. After the start tag
 * of script, the text up to its end tag is script data, with its escapes ("<!--<script>"
 * inside keeps a "</script>" from ending it); after style, xmp, iframe, noembed and noframes
 * it is raw text, after title and textarea text with references, up to the element's own
 * end tag ("</title" and a blank, '/' or '>'); after plaintext everything to the end is text.
 * noscript is ordinary markup. Between an svg or math start tag and its end tag (nested ones
 * counted) start tags switch nothing, and "<![CDATA[" ... "]]>" is a CDATA section, a tag.
 * A start or end tag left open at the end of the input, which HTML drops, is a comment token
 * (its last piece, when it was cut into several); a DOCTYPE left open stays a tag, and a
 * comment left open a comment, flagged QUARVEL_TRUNCATED as under the listing rules.
 *
 * QUARVEL_RULES_XML puts them where XML 1.0 puts them: tags with quoted values in either
 * quote; comments from "<!--" to "-->"; CDATA sections from "<![CDATA[" to "]]>" and
 * processing instructions (the XML declaration among them) from "<?" to "?>", both tags; a
 * DOCTYPE, a tag, with its internal subset, whose literals, comments and declarations hold
 * '>' and ']'. A '<' that begins none of them is text, and markup left open ends with the
 * input, in a token of its kind.
 *
 * The kinds stay three under every rules: tags (start and end tags, DOCTYPEs, processing
 * instructions, CDATA sections), comments (with the bogus ones) and text. A consumer tells
 * them apart by their first bytes. Under the HTML and XML rules a line end inside a tag is
 * kept as a line feed (see quarvel_token); quarvel_list writes it as a blank in every
 * layout, with no data report. */
#define QUARVEL_RULES_LISTING 0
#define QUARVEL_RULES_HTML 1
#define QUARVEL_RULES_XML 2

/* quarvel_set_rules: the rules `lexer` (a push lexer too) cuts its input by, before its first
 * token (the default is QUARVEL_RULES_LISTING). quarvel_next, quarvel_next_batch,
 * quarvel_list and quarvel_list_fd all follow them. Returns QUARVEL_OK;
 * QUARVEL_ERROR_NULL_ARGUMENT for a null lexer; QUARVEL_ERROR_BAD_ARGUMENT, with nothing
 * changed, for an unknown value, or once a token or the end of the input has been handed out
 * or a listing has begun (a push lexer that has only answered QUARVEL_MORE has handed out
 * nothing). */
QUARVEL_API int quarvel_set_rules(quarvel_lexer* lexer, int rules);

/* ---- Records ----------------------------------------------------------------------- */

/* Record layouts, or-ed together. Terse: "abcd:TOKEN", a = 1 tag, 2 text, 3 comment, 0 empty
 * token; b = 1 cut; c = 1 continued; d = 1 a line feed ended the token. Verbose:
 * "/Kind[/Trunc][/Cont][+LF]: 'TOKEN'", or "/Kind[/Trunc][/Cont]/NULL" for an empty token.
 * Numbered: the line number first, "12/" before a terse record, "12" before a verbose one. */
#define QUARVEL_TERSE 0u
#define QUARVEL_VERBOSE 1u  /* the program's -v */
#define QUARVEL_NUMBERED 2u /* the program's -n */
/* Every layout bit: a layout with any other bit set is refused. */
#define QUARVEL_LAYOUT_BITS (QUARVEL_VERBOSE | QUARVEL_NUMBERED)

/* The longest record of any layout: a 20-digit line number, the longest verbose prefix
 * "/Tag/Trunc/Cont+LF: '" (21 bytes), a whole token and "'" with the line feed. */
#define QUARVEL_RECORD_MAX (20 + 21 + QUARVEL_TOKEN_MAX + 2)

/* Notes that quarvel_record gives about the token, or-ed together: what the program reports
 * on standard error while it lists. */
#define QUARVEL_NOTE_ZERO_BYTE 1u  /* the token held zero bytes, written as blanks */
#define QUARVEL_NOTE_INNER_LF 2u   /* terse: the first line end inside the token was a LF (10) */
#define QUARVEL_NOTE_INNER_CR 4u   /* terse: the first line end inside the token was a CR (13) */

/* quarvel_record: writes the record of *token in `layout` into `buffer`, which holds `size`
 * bytes, ended by its line feed and not by a zero byte, and returns its length. The record is
 * byte for byte the one the program writes for that token: zero bytes become blanks, a final
 * line feed is shown by the layout, and in the terse layout a CR or LF before the last byte
 * becomes a blank too (under the listing rules the reader never returns one; under the HTML
 * and XML rules its tags may hold line feeds, which quarvel_list writes as blanks in every
 * layout without a note, while quarvel_record, which knows no rules, treats them as above). Only the token's bytes, length, kind and line and its TRUNCATED and CONTINUED flags
 * count; whether it ends in a line feed is read from its bytes. When `notes` is not null,
 * *notes receives the QUARVEL_NOTE_* bits that tell what was mended (0 when nothing was).
 * A buffer of QUARVEL_RECORD_MAX bytes always suffices. Errors, with nothing written:
 * QUARVEL_ERROR_NULL_ARGUMENT when `token` or `buffer` is null or the token's bytes are null
 * with a length above 0; QUARVEL_ERROR_BAD_ARGUMENT for a length above QUARVEL_TOKEN_MAX,
 * an unknown kind, a line below 0 or unknown layout bits; QUARVEL_ERROR_BUFFER_TOO_SMALL when
 * the record does not fit in `size` bytes (a size of 0 included). Changes nothing but
 * `buffer` and *notes: the token's own bytes are not mended. */
QUARVEL_API int quarvel_record(const quarvel_token* token, unsigned layout, char* buffer,
                               size_t size, unsigned* notes);

/* ---- Whole listings ---------------------------------------------------------------- */

/* quarvel_list: reads `lexer` from where it stands to the end of its input and writes the
 * record of every token to `out` in `layout`: with the lexer opened at the start of an input,
 * byte for byte what the program (with -v for QUARVEL_VERBOSE, -n for QUARVEL_NUMBERED)
 * writes for it. Zero bytes and line ends inside a terse token are mended, and reported on
 * `messages` as the program reports them on standard error, once each per call and naming
 * the line and `input_name` ("-" when null); `messages` null means stderr. The records are
 * handed to `out` in large blocks, from a writer thread once the listing is long (unless
 * quarvel_set_threads said no), and `out` is flushed at the end; it is never closed. Tokens
 * that quarvel_next read ahead and did not hand out yet are listed first.
 * Returns QUARVEL_OK when every record was written, QUARVEL_ERROR_WRITE when a write or the
 * final flush failed (the listing stops at the first failed write), QUARVEL_ERROR_READ when
 * reading the input failed (the records of what was read are written),
 * QUARVEL_ERROR_NULL_ARGUMENT for a null lexer or `out`, QUARVEL_ERROR_BAD_ARGUMENT for
 * unknown layout bits. On Windows, a stream in text mode writes each line feed as CR LF, as
 * the program's output does. The program exits with status 0 for QUARVEL_OK and 2 for an error.
 * A write to a pipe whose reader has gone raises SIGPIPE, as any write does: a caller that
 * ignores SIGPIPE gets QUARVEL_ERROR_WRITE instead. */
QUARVEL_API int quarvel_list(quarvel_lexer* lexer, FILE* out, unsigned layout,
                             const char* input_name, FILE* messages);

/* quarvel_list_fd: the same as quarvel_list, written to the open file descriptor `fd`, which
 * stays the caller's: the listing writes through a duplicate of it, which it closes at the
 * end, and never closes `fd` itself. QUARVEL_ERROR_BAD_DESCRIPTOR when `fd` is negative or not
 * open, QUARVEL_ERROR_WRITE also when `fd` is not open for writing or no duplicate can be had
 * (no descriptor left), and QUARVEL_ERROR_NO_MEMORY when no memory is left for a stream over
 * it. As for quarvel_list, a write to a pipe whose reader has gone raises SIGPIPE. */
QUARVEL_API int quarvel_list_fd(quarvel_lexer* lexer, int fd, unsigned layout,
                                const char* input_name, FILE* messages);

/* quarvel_list_path: the same as quarvel_list, written to the file named `path`, made as the
 * program makes its output file: an old regular file of that name (or a link to one) is
 * deleted first and a new one made, so that another name of the old file (a hard link) keeps
 * its bytes; a FIFO, a device or a link into /proc is written as it is. A path that names the
 * lexer's own input (the file that quarvel_open_path, quarvel_open_fd or quarvel_open_stream
 * reads) is refused with QUARVEL_ERROR_BAD_ARGUMENT and nothing is written or
 * deleted: unlike the program, the call never lists onto its input. The file is closed at the
 * end; a failure to close counts as a failed write. QUARVEL_ERROR_OPEN when the file could
 * not be made, errno (and quarvel_errno) saying why; QUARVEL_ERROR_NULL_ARGUMENT for a null
 * `path`; otherwise as quarvel_list. */
QUARVEL_API int quarvel_list_path(quarvel_lexer* lexer, const char* path, unsigned layout,
                                  const char* input_name, FILE* messages);

/* ---- Attributes -------------------------------------------------------------------- */

/* An attribute reader splits the start tags that quarvel_next hands out into their
 * attributes, by the HTML standard's start-tag states, in constant memory whatever the
 * tag's length. It is fed a tag, whole or in the pieces quarvel_next cuts it into, and hands
 * out each attribute's name, value and quote in order, duplicates included.
 *
 *     quarvel_attributes* reader;
 *     quarvel_attribute part;
 *     int got;
 *     if (quarvel_attributes_open(&reader) != QUARVEL_OK) return 2;
 *     quarvel_attributes_feed(reader, tag, tag_length, 0);       (a whole tag)
 *     while ((got = quarvel_attributes_next(reader, &part)) == QUARVEL_ATTRIBUTE) {
 *         fwrite(part.name, 1, part.name_length, stdout);        (add part.value, and
 *         ...                                                      join the parts, below)
 *     }
 *     quarvel_attributes_close(reader);
 *
 * Which tags. Only a start tag or an empty-element tag has attributes: its first byte is '<'
 * and its name begins with an ASCII letter, '_', ':' or a byte of 0x80 or more. Any other
 * bytes (an end tag, "<!...>", "<?...?>", a comment, text) give QUARVEL_END at once. The
 * element's name runs from after the '<' to the first blank or '/' or the end of the tag.
 *
 * The end of the tag is the end of the bytes fed (of the last piece, for a tag in pieces),
 * less a final '>'. A '>' anywhere else is read like any other byte: in the tokens of the
 * listing rules one stands before the end only as the end of a server-side directive's "-->",
 * in those of the HTML and XML rules only inside a quoted value.
 *
 * Splitting. Blanks are space, tab, LF, CR and form feed. A name begins at the first byte
 * that is no blank and no '/' (an '=' there is the name's first byte) and ends at a blank,
 * '/', '=' or the end of the tag; names keep the case they were written in. Blanks may stand
 * between a name and its '=' and between the '=' and the value. A value is quoted by '"' or
 * '\'' and runs to the same quote, or to the end of the tag when it is left open; or it is
 * unquoted and ends at a blank or the end of the tag (a '/' or a quote inside it is part of
 * it). An '=' followed by the end of the tag gives an empty value. A '/' outside a value
 * only separates. A name with no '=' after it has no value, which is not the same as an empty
 * value. Under the listing rules a server-side directive ("<!--#" up to the next "-->") that
 * begins inside a value belongs to that value whole, quotes, blanks and '>' inside it
 * included; under the HTML and XML rules a quoted value ends at its quote, as those standards
 * read it. Values are the bytes as they stand; quarvel_attributes_decode decodes character
 * references in them.
 *
 * Parts. The reader copies nothing: names and values point into the bytes fed. So an
 * attribute comes in one part when it lies within one piece, and in several parts when it
 * spans pieces: every part but its last is flagged QUARVEL_TRUNCATED, every part but its
 * first QUARVEL_CONTINUED. Under the listing rules each CR and each LF inside a value is
 * given as one blank, in a part of its own, so a value never holds one; this splits a value
 * even in a whole tag. The tags of quarvel_next hold neither under those rules (the lexer has
 * made each line end inside a tag one blank); in a caller's own bytes a CR LF gives two
 * blanks, wherever the pieces are cut. Under the HTML and XML rules a line feed (or any other
 * byte) inside a value stays in it, as the standards keep it: the lexer's tags under those
 * rules hold each line end as one line feed. For a whole tag, quarvel_attributes_next_whole
 * joins the parts (below). To have an attribute of a tag in pieces whole, join the name bytes
 * of its parts and the value bytes of its parts;
 * it has a value when its last part's value is not null (once a part has a value, every later
 * part of the same attribute has one, empty perhaps). The quote is known from the part where
 * the value begins on; take the last part's. */
typedef struct quarvel_attributes quarvel_attributes;

/* One attribute, or one part of an attribute that spans pieces (see Parts above). */
typedef struct quarvel_attribute {
    /* The part's name bytes, NOT followed by a zero byte; zero bytes stay raw. They point into
     * the bytes fed (or at a static string) and stay valid as long as those do: until the
     * caller changes or frees them. name_length may be 0 in a part that continues a name. */
    const char* name;
    size_t name_length;
    /* The part's value bytes, as for the name; null when the attribute has no value (or none
     * yet, in a part flagged QUARVEL_TRUNCATED); an empty value has a pointer and length 0. */
    const char* value;
    size_t value_length;
    int quote;      /* '"' or '\'' for a quoted value, 0 for an unquoted one and for no value */
    unsigned flags; /* QUARVEL_TRUNCATED: goes on in the next part; QUARVEL_CONTINUED: goes on
                     * from the last part */
} quarvel_attribute;

#define QUARVEL_ATTRIBUTE 1 /* quarvel_attributes_next: an attribute (or part) was read */

/* The most bytes of an element name that the reader keeps (see quarvel_attributes_element). */
#define QUARVEL_ELEMENT_MAX QUARVEL_TOKEN_MAX

/* quarvel_attributes_open: a new attribute reader, with no tag fed yet. It allocates all it
 * needs (under 5 KB) here and nothing afterwards. Stores it at *reader and returns QUARVEL_OK;
 * QUARVEL_ERROR_NULL_ARGUMENT when `reader` is null, QUARVEL_ERROR_NO_MEMORY (then *reader is
 * null). A reader is used by one thread at a time; readers share nothing. */
QUARVEL_API int quarvel_attributes_open(quarvel_attributes** reader);

/* quarvel_attributes_close: frees the reader; a null reader is ignored. */
QUARVEL_API void quarvel_attributes_close(quarvel_attributes* reader);

/* quarvel_attributes_feed: hands the reader a tag, or a piece of one: the `length` bytes at
 * `bytes`, which are not copied and must stay in place, unchanged, while the parts read from
 * them are used. `flags` are a token's flags, and only two bits count: QUARVEL_CONTINUED says
 * the bytes go on from the piece fed last, QUARVEL_TRUNCATED that more pieces of the tag will
 * follow. Without QUARVEL_CONTINUED a new tag begins, and what was left of the last one is
 * dropped. So a caller of quarvel_next feeds each QUARVEL_TAG token as it comes, with its
 * bytes, length and flags: feed(reader, token.bytes, token.length, token.flags), then reads
 * the attributes until quarvel_attributes_next asks for more. A whole tag is fed with flags 0
 * and may be of any length. Under the HTML and XML rules a whole start tag is read by the walk
 * that finds a tag's end in the lexer's pass, over the reader's own copy of it, where the walk
 * takes it: a tag of up to 4031 bytes (QUARVEL_ELEMENT_MAX less 64) that ends with its closing
 * '>', holds no CR and no zero byte and has at most 32 attributes; any other is read byte by
 * byte. Both give the same attributes, parts and element. Returns QUARVEL_OK; QUARVEL_ERROR_NULL_ARGUMENT for a null reader
 * or null bytes with a length above 0; QUARVEL_ERROR_BAD_ARGUMENT, with nothing changed, for
 * a piece flagged QUARVEL_CONTINUED that does not follow a piece flagged QUARVEL_TRUNCATED
 * which quarvel_attributes_next has finished with (returned QUARVEL_MORE or QUARVEL_END for). */
QUARVEL_API int quarvel_attributes_feed(quarvel_attributes* reader, const void* bytes,
                                        size_t length, unsigned flags);

/* quarvel_attributes_feed_span: feeds the reader the token `span` that `lexer` handed out,
 * as quarvel_attributes_feed(reader, span->bytes, span->length, span->flags) does, with the
 * same attributes, parts, element and decoding after it. Where the token is a whole tag of
 * the lexer's last quarvel_next_batch_attributes whose attributes the lexer kept, and the
 * reader reads its next tag by the HTML or XML rules, they come from what the lexer kept, with
 * no walk over the tag's bytes, each attribute in one part: so a caller feeds every
 * QUARVEL_TAG token of such a batch this way, in the order they came, and the tags the lexer
 * kept nothing for (a cut tag, one with more than 32 attributes, one the lexer read byte by
 * byte, one of another batch) are read from their bytes. `span` is looked up by its offset,
 * bytes and length, so a span from an older batch, or a copy, is read from its bytes too.
 * Returns as quarvel_attributes_feed does; QUARVEL_ERROR_NULL_ARGUMENT also for a null lexer
 * or span. */
QUARVEL_API int quarvel_attributes_feed_span(quarvel_attributes* reader, quarvel_lexer* lexer,
                                             const quarvel_span* span);

/* quarvel_attributes_next: the next attribute, or part of one, in *attribute. Returns
 * QUARVEL_ATTRIBUTE; QUARVEL_MORE when the piece fed is used up and the tag goes on (feed the
 * next piece); QUARVEL_END when the tag has no more attributes (and on every later call, until
 * a new tag is fed; also before any was fed). QUARVEL_ERROR_NULL_ARGUMENT for a null reader
 * or `attribute`. */
QUARVEL_API int quarvel_attributes_next(quarvel_attributes* reader, quarvel_attribute* attribute);

/* quarvel_attributes_element: the name of the element of the tag being read, as written:
 * *name (not followed by a zero byte) and *length, held by the reader until the next tag is
 * fed or the reader is closed (for a tag that quarvel_attributes_feed_span fed from what the
 * lexer kept, *name points into the tag's bytes instead, and stays valid as long as they do). It is whole once quarvel_attributes_next has returned an
 * attribute or QUARVEL_END for the tag ("br" for "<br>"); empty (length 0) when the bytes
 * fed are no start tag (an end tag, a comment, text). Returns QUARVEL_OK, or 1 when the
 * name is longer than the QUARVEL_ELEMENT_MAX bytes kept: *name then holds its first
 * QUARVEL_ELEMENT_MAX bytes. QUARVEL_ERROR_NULL_ARGUMENT for a null argument. */
QUARVEL_API int quarvel_attributes_element(const quarvel_attributes* reader, const char** name,
                                           size_t* length);

/* The most bytes that decoding `length` bytes of a value can give: a character reference
 * never gives more than a quarter more bytes than it is written in, and the reader may hold
 * up to 40 bytes of a reference cut between parts. A buffer of this size always suffices. */
#define QUARVEL_DECODE_MAX(length) ((length) + (length) / 4 + 64)

/* quarvel_decode: decodes the character references of a whole attribute value, the `length`
 * bytes at `bytes`, into `out`, which holds `size` bytes, as the HTML standard decodes them
 * in an attribute value, and stores the decoded length at *written. Numeric references
 * ("&#65;", "&#x41;", with or without the ';') give their character in UTF-8; 0, surrogates
 * and numbers past 0x10FFFF give U+FFFD, and 0x80 to 0x9F are mapped as the standard's table
 * says (0x80 to U+20AC, and so on). Named references take the longest name of the standard's
 * table that matches; a name written without its ';' (only the old names that the table
 * allows so, such as "&amp" or "&not") is left as it is when the next byte is '=', an ASCII
 * letter or a digit. Everything else stays as it is, byte for byte; no other byte is checked
 * or changed. Returns QUARVEL_OK; QUARVEL_ERROR_NULL_ARGUMENT for a null `written`, or null
 * bytes or out with a length or size above 0; QUARVEL_ERROR_BUFFER_TOO_SMALL when the decoded
 * bytes do not fit (what was written of them is then unspecified). A size of
 * QUARVEL_DECODE_MAX(length) always suffices, and the output is never longer than the input
 * by more than a quarter. */
QUARVEL_API int quarvel_decode(const void* bytes, size_t length, char* out, size_t size,
                               size_t* written);

/* quarvel_attributes_decode: decodes the value bytes of `attribute`, a part that `reader`
 * handed out, as quarvel_decode does, into `out` (holding `size` bytes), and stores the length
 * at *written. For a value in several parts, call it for each part in order, as it comes: a
 * reference cut between two parts is held by the reader and decoded with the next part, so
 * the decoded parts joined are the decoded value. A part with no value gives 0 bytes. Returns
 * QUARVEL_OK; QUARVEL_ERROR_NULL_ARGUMENT for a null reader, attribute or written, or a null
 * `out` with a size above 0; QUARVEL_ERROR_BUFFER_TOO_SMALL when the bytes do not fit, with
 * the held reference as it was (the call may be made again with a larger buffer). A size of
 * QUARVEL_DECODE_MAX(attribute->value_length) always suffices. */
QUARVEL_API int quarvel_attributes_decode(quarvel_attributes* reader,
                                          const quarvel_attribute* attribute, char* out,
                                          size_t size, size_t* written);

/* quarvel_attributes_next_whole: the next attribute whole, where quarvel_attributes_next
 * would hand out its parts, for a tag fed whole (with flags 0): reads every part of it and
 * joins their name bytes, then their value bytes, into `buffer`, which holds `size` bytes;
 * with `decode` not 0 the value is decoded as quarvel_attributes_decode decodes it. *attribute
 * then describes the attribute whole: its name at `buffer`, its value right behind the name
 * (null when the attribute has none, as for quarvel_attributes_next), its quote, flags 0; the
 * bytes stay the caller's. A buffer as long as the tag fed, or QUARVEL_DECODE_MAX of that with
 * `decode`, always suffices, and is asked for: a smaller one gives
 * QUARVEL_ERROR_BUFFER_TOO_SMALL with nothing read. Returns QUARVEL_ATTRIBUTE, or QUARVEL_END
 * when the tag has no more; QUARVEL_ERROR_BAD_ARGUMENT when the tag was fed in pieces (read
 * those with quarvel_attributes_next); QUARVEL_ERROR_NULL_ARGUMENT for a null reader or
 * attribute, or a null buffer with a size above 0. */
QUARVEL_API int quarvel_attributes_next_whole(quarvel_attributes* reader,
                                              quarvel_attribute* attribute, char* buffer,
                                              size_t size, int decode);

/* quarvel_attributes_set_rules: the rules the reader reads tags by (the default is
 * QUARVEL_RULES_LISTING), to be the same as the lexer's whose tags it is fed: under the HTML
 * and XML rules a value ends at its own quote and keeps its line feeds (see Splitting and
 * Parts above), and under the XML rules quarvel_attributes_decode decodes what XML decodes:
 * numeric references, each number its own code point (0, surrogates and numbers past
 * 0x10FFFF give U+FFFD), and the five names "&amp;", "&lt;", "&gt;", "&apos;" and "&quot;",
 * only with their ';'. Takes effect with the next tag fed. Returns QUARVEL_OK; QUARVEL_ERROR_NULL_ARGUMENT for a null reader;
 * QUARVEL_ERROR_BAD_ARGUMENT, with nothing changed, for an unknown value. */
QUARVEL_API int quarvel_attributes_set_rules(quarvel_attributes* reader, int rules);

/* ---- Text -------------------------------------------------------------------------- */

/* The text extractor reads a page the way the HTML rules cut it and hands on the text a
 * reader sees, as the quarvel-text program writes it, in one pass and constant memory: it
 * allocates its 64 KB output buffer once per call, nothing per token, and keeps a bounded
 * count of the open elements that shape the text.
 *
 * What the text is. Left out: the content of title, script, style, template (nested ones
 * counted), noscript, iframe, noembed and noframes; comments, DOCTYPEs and every tag.
 * Character references are decoded into UTF-8 as in the text of a page (legacy names such as
 * "&amp" without their ';' included); all other bytes pass as they are, but for zero bytes,
 * which are dropped as a browser drops them. A line break stands at the start and the end of
 * each block element (address, article, aside, blockquote, body, caption, center, dd,
 * details, dialog, dir, div, dl, dt, fieldset, figcaption, figure, footer, form, frameset,
 * h1-h6, header, hgroup, hr, html, legend, li, listing, main, menu, nav, ol, optgroup,
 * option, p, plaintext, pre, section, summary, table, tbody, tfoot, thead, tr, ul, xmp,
 * textarea) and at each br; none at inline elements, so "a<b>b</b>c" is the one word "abc".
 * Each li and each table row stands on a line of its own, the cells of a row separated by a
 * tab. A blank line stands around paragraphs, headings and whole lists (an outermost ul, ol
 * or dl), and no more than one blank line ever stands in a row (two br in a row leave one).
 * Runs of blanks, tabs, line feeds, form feeds and CRs collapse to one blank, and no line
 * begins or ends with one, except inside pre, textarea, listing and plaintext, where
 * whitespace and blank lines stay as written (but for one line feed right after the start
 * tag, which the page's parser drops too).
 * U+00A0 is no blank. Elements left open end where a browser's parser ends them as far as
 * the text shows it: an unclosed script hides the rest of the input, an unclosed p ends at
 * the next block. Text that is not empty ends with a line feed; it never begins with a line
 * end. */

/* Called with the text's bytes in order; returns 0 when it took them all, anything else to
 * stop the extraction (which then returns QUARVEL_ERROR_WRITE). */
typedef int (*quarvel_write_function)(void* context, const void* bytes, size_t size);

/* quarvel_text: reads the rest of `lexer`'s input under the HTML rules (it sets them; a lexer
 * that has already handed out a token under other rules gives QUARVEL_ERROR_BAD_ARGUMENT) and
 * hands the text a reader sees, as quarvel-text writes it, to `write`. Returns QUARVEL_OK,
 * QUARVEL_ERROR_NULL_ARGUMENT, QUARVEL_ERROR_BAD_ARGUMENT, QUARVEL_ERROR_READ,
 * QUARVEL_ERROR_WRITE, QUARVEL_ERROR_NO_MEMORY. A push lexer gives QUARVEL_ERROR_BAD_ARGUMENT
 * (open the input over a read function instead, which may hand bytes in any chunks).
 * Past the input's first megabyte the text is made, and `write` called, on a thread of the
 * library's own while the caller's thread reads on (unless quarvel_set_threads said no):
 * one call at a time, in order, never after quarvel_text returns; the read function stays on
 * the caller's thread. After QUARVEL_ERROR_WRITE, errno is what the refused write left, and
 * a signal it raised (SIGPIPE, SIGXFSZ) is raised again on the caller's thread, as if it had
 * written there. */
QUARVEL_API int quarvel_text(quarvel_lexer* lexer, quarvel_write_function write, void* context);

/* quarvel_text_fd: the same, written to the open descriptor `fd`, which stays the caller's
 * (never closed), with write() in blocks of up to 64 KB; QUARVEL_ERROR_BAD_DESCRIPTOR also
 * when `fd` is negative or not open. As any write, one to a pipe whose reader has gone raises
 * SIGPIPE; a caller that ignores SIGPIPE gets QUARVEL_ERROR_WRITE instead. */
QUARVEL_API int quarvel_text_fd(quarvel_lexer* lexer, int fd);

#ifdef __cplusplus
}
#endif

#endif /* QUARVEL_QUARVEL_H */
