/* SPDX-License-Identifier: MIT */
/* c_caller_test.c - the C interface called from C (compiled as C90 and as C99): the contract
 * of each function in a table, and the records of a typical page worked out by hand. */
#include <stdio.h>
#include <string.h>

#include "quarvel/quarvel.h"

/* Every failed check adds one here and the run goes on, so a single run reports each failure; main
   turns the count into the exit status. */
static int failures = 0;

/* The line comes in as an argument because __LINE__ has to be expanded where the check stands,
   which is what the CHECK macro is for. */
static void check(int ok, const char* what, int line) {
    if (ok) return;
    fprintf(stderr, "c_caller_test.c:%d: failed: %s\n", line, what);
    ++failures;
}
/* The condition is evaluated exactly once, so a call that moves the lexer on, such as
   quarvel_next, may stand inside it. */
#define CHECK(condition) check((condition) != 0, #condition, __LINE__)

/* 42 bytes without the closing zero; callers pass sizeof page - 1 so that this zero is not read as
   input. */
static const char page[] = "<html>\n<body>Hello, world!</body>\n</html>\n";

/* The records of the page in each layout, as the record formats say. */
static const char* const terse_records[] = {"1000:<html>\n", "2001:\n", "1000:<body>\n",
                                            "2000:Hello, world!\n", "1000:</body>\n", "2001:\n",
                                            "1000:</html>\n", "2001:\n"};
static const char* const verbose_numbered_records[] = {
    "1/Tag: '<html>'\n", "1/Txt+LF: ''\n", "2/Tag: '<body>'\n", "2/Txt: 'Hello, world!'\n",
    "2/Tag: '</body>'\n", "2/Txt+LF: ''\n", "3/Tag: '</html>'\n", "3/Txt+LF: ''\n"};

/* The list given must hold eight records, since the loop indexes it up to 7. */
static void records_of_the_page(unsigned layout, const char* const* want) {
    quarvel_lexer* lexer = NULL;
    quarvel_token token;
    char record[QUARVEL_RECORD_MAX];
    int i = 0, status, length;
    CHECK(quarvel_open_memory(&lexer, page, sizeof page - 1) == QUARVEL_OK);
    /* quarvel_next runs before i is tested, so a ninth call is made after eight tokens. It has to
       give QUARVEL_END; a ninth token would leave QUARVEL_TOKEN in status and fail the check below
       the loop. */
    while ((status = quarvel_next(lexer, &token)) == QUARVEL_TOKEN && i < 8) {
        length = quarvel_record(&token, layout, record, sizeof record, NULL);
        /* The length is compared first, so an error code, being negative, fails here before it
           could be cast to a huge size for memcmp. */
        CHECK(length == (int)strlen(want[i]) && memcmp(record, want[i], (size_t)length) == 0);
        ++i;
    }
    CHECK(status == QUARVEL_END && i == 8);
    quarvel_close(lexer);
}

/* The context is the caller's call counter: the first call hands out three bytes, each later one
   reports failure with -1. */
static ptrdiff_t failing_read(void* context, unsigned char* into, size_t most) {
    int* calls = (int*)context;
    (void)most;
    if ((*calls)++ == 0) {
        memcpy(into, "<p>", 3);
        return 3;
    }
    return -1;
}

static void bad_arguments(void) {
    quarvel_lexer* lexer = NULL;
    quarvel_token token;
    char small[5];
    int calls = 0;
    /* Each row pairs the answer of one call with the code it must give; the calls run while the
       table is filled, and the loop below compares them. */
    struct {
        int got;
        int want;
    } table[9];
    int i;
    table[0].got = quarvel_open_stream(&lexer, NULL);
    table[0].want = QUARVEL_ERROR_NULL_ARGUMENT;
    table[1].got = quarvel_open_fd(&lexer, -1);
    table[1].want = QUARVEL_ERROR_BAD_DESCRIPTOR;
    table[2].got = quarvel_open_function(&lexer, NULL, NULL);
    table[2].want = QUARVEL_ERROR_NULL_ARGUMENT;
    table[3].got = quarvel_open_memory(NULL, page, 1);
    table[3].want = QUARVEL_ERROR_NULL_ARGUMENT;
    table[4].got = quarvel_next(NULL, &token);
    table[4].want = QUARVEL_ERROR_NULL_ARGUMENT;
    table[5].got = quarvel_mend(NULL);
    table[5].want = QUARVEL_ERROR_NULL_ARGUMENT;
    table[6].got = quarvel_list(NULL, stdout, QUARVEL_TERSE, NULL, NULL);
    table[6].want = QUARVEL_ERROR_NULL_ARGUMENT;
    table[7].got = quarvel_list_fd(NULL, 1, QUARVEL_TERSE, NULL, NULL);
    table[7].want = QUARVEL_ERROR_NULL_ARGUMENT;
    /* A record that does not fit: "1000:<p>\n" is 9 bytes. */
    token.bytes = "<p>";
    /* The token is filled in by hand, without a lexer: quarvel_record needs nothing but the
       struct. */
    token.length = 3;
    token.kind = QUARVEL_TAG;
    token.flags = 0;
    token.line = 1;
    table[8].got = quarvel_record(&token, QUARVEL_TERSE, small, sizeof small, NULL);
    table[8].want = QUARVEL_ERROR_BUFFER_TOO_SMALL;
    /* This loop reports for itself instead of using CHECK, to name the case and both codes, so it
       has to raise the failure count too. */
    for (i = 0; i < 9; ++i) {
        if (table[i].got == table[i].want) continue;
        fprintf(stderr, "bad argument case %d: got %d (%s), want %d\n", i, table[i].got,
                quarvel_error_message(table[i].got), table[i].want);
        ++failures;
    }
    /* Three of the refused opens were given this handle, and none may leave a lexer in it. */
    CHECK(lexer == NULL);
    quarvel_close(NULL);

    /* A read function that fails after its first bytes: the token, then the failure. */
    CHECK(quarvel_open_function(&lexer, failing_read, &calls) == QUARVEL_OK);
    /* The three bytes are a whole tag, so they come out as a token before the failure of the
       second read is told. */
    CHECK(quarvel_next(lexer, &token) == QUARVEL_TOKEN && token.length == 3);
    CHECK(quarvel_next(lexer, &token) == QUARVEL_ERROR_READ);
    CHECK(strcmp(quarvel_error_message(QUARVEL_ERROR_READ), "reading the input failed") == 0);
    quarvel_close(lexer);

    /* An empty input ends at once. */
    CHECK(quarvel_open_memory(&lexer, NULL, 0) == QUARVEL_OK);
    /* At the end the token is still written to, with length 0. */
    CHECK(quarvel_next(lexer, &token) == QUARVEL_END && token.length == 0);
    quarvel_close(lexer);
}

/* The page fed to a push lexer in chunks of 5 bytes: QUARVEL_MORE until the finish, then the
 * same records as from memory. */
static void pushed_page(void) {
    quarvel_lexer* lexer = NULL;
    quarvel_token token;
    char record[QUARVEL_RECORD_MAX];
    size_t at, size;
    int i = 0, status, length;
    CHECK(quarvel_open_push(&lexer) == QUARVEL_OK);
    for (at = 0; at < sizeof page - 1; at += size) {
        /* The last chunk is what remains: 42 bytes make eight chunks of 5 and one of 2. */
        size = sizeof page - 1 - at < 5 ? sizeof page - 1 - at : 5;
        CHECK(quarvel_feed(lexer, page + at, size) == QUARVEL_OK);
        /* After the second chunk ten bytes are in, <html> and its line feed among them, and still
           no token is expected before the finish. */
        CHECK(quarvel_next(lexer, &token) == QUARVEL_MORE);
    }
    CHECK(quarvel_finish(lexer) == QUARVEL_OK);
    while ((status = quarvel_next(lexer, &token)) == QUARVEL_TOKEN && i < 8) {
        length = quarvel_record(&token, QUARVEL_TERSE, record, sizeof record, NULL);
        CHECK(length == (int)strlen(terse_records[i]) && memcmp(record, terse_records[i], (size_t)length) == 0);
        ++i;
    }
    CHECK(status == QUARVEL_END && i == 8);
    quarvel_close(lexer);
}

int main(void) {
    CHECK(quarvel_version_number() == QUARVEL_VERSION_NUMBER);
    CHECK(strcmp(quarvel_version_string(), QUARVEL_VERSION_STRING) == 0);
    records_of_the_page(QUARVEL_TERSE, terse_records);
    records_of_the_page(QUARVEL_VERBOSE | QUARVEL_NUMBERED, verbose_numbered_records);
    bad_arguments();
    pushed_page();
    if (failures != 0) fprintf(stderr, "%d failures\n", failures);
    /* The count itself would be a poor exit status: POSIX systems keep only its low eight bits, so
       256 failures would read as success. */
    return failures == 0 ? 0 : 1;
}
