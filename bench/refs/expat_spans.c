/* SPDX-License-Identifier: MIT */
/* The markup of XML files as expat reports it, for bench/compare_expat.py: for each FILE,
 *
 *     file<TAB>PATH<TAB>ok             (or: file<TAB>PATH<TAB>error LINE:COLUMN MESSAGE)
 *     KIND<TAB>FIRST<TAB>LAST          one line per tag, comment, PI, CDATA section, DOCTYPE
 *
 * KIND is tag or comment; FIRST and LAST are the byte offsets of the markup's first and last
 * byte in the file, from XML_GetCurrentByteIndex and XML_GetCurrentByteCount. A CDATA section
 * runs from its start event to the end of its end event, a DOCTYPE likewise, with nothing of
 * its internal subset reported apart (expat reports a DOCTYPE's start at its '[', or at its
 * end when it has no subset: the DOCTYPE starts at the last "<!DOCTYPE" before that); an
 * empty element's end event (no bytes of its own) is not a tag of its own.
 *
 *     cc -O2 expat_spans.c -lexpat -o expat_spans && ./expat_spans FILE...
 * Built only for the comparison; nothing of the product uses it. */
#include <expat.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
    XML_Parser parser;
    FILE* out;
    const char* bytes;
    long long size;
    long long cdata_start, doctype_start;
    int in_doctype;
} spans;

static void span_from(spans* s, const char* kind, long long first) {
    long long index = XML_GetCurrentByteIndex(s->parser);
    int count = XML_GetCurrentByteCount(s->parser);
    fprintf(s->out, "%s\t%lld\t%lld\n", kind, first, index + count - 1);
}

static void span(spans* s, const char* kind) {
    if (s->in_doctype) return;
    span_from(s, kind, XML_GetCurrentByteIndex(s->parser));
}

static void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    (void)name;
    (void)attributes;
    span(data, "tag");
}

static void on_end(void* data, const XML_Char* name) {
    (void)name;
    spans* s = data;
    if (XML_GetCurrentByteCount(s->parser) > 0) span(s, "tag");
}

static void on_comment(void* data, const XML_Char* text) {
    (void)text;
    span(data, "comment");
}

static void on_pi(void* data, const XML_Char* target, const XML_Char* text) {
    (void)target;
    (void)text;
    span(data, "tag");
}

static void on_xml_declaration(void* data, const XML_Char* version, const XML_Char* encoding, int standalone) {
    (void)version;
    (void)encoding;
    (void)standalone;
    span(data, "tag");
}

static void on_cdata_start(void* data) {
    spans* s = data;
    s->cdata_start = XML_GetCurrentByteIndex(s->parser);
}

static void on_cdata_end(void* data) {
    spans* s = data;
    span_from(s, "tag", s->cdata_start);
}

static void on_doctype_start(void* data, const XML_Char* name, const XML_Char* system, const XML_Char* public,
                             int has_subset) {
    (void)name;
    (void)system;
    (void)public;
    (void)has_subset;
    spans* s = data;
    long long at = XML_GetCurrentByteIndex(s->parser);
    while (at > 0 && (at + 9 > s->size || memcmp(s->bytes + at, "<!DOCTYPE", 9) != 0)) at--;
    s->doctype_start = at;
    s->in_doctype = 1;
}

static void on_doctype_end(void* data) {
    spans* s = data;
    s->in_doctype = 0;
    span_from(s, "tag", s->doctype_start);
}

static char* read_file(const char* path, size_t* size) {
    FILE* f = fopen(path, "rb");
    if (f == NULL) return NULL;
    size_t room = 1 << 16, length = 0;
    char* bytes = malloc(room);
    size_t got;
    while (bytes != NULL && (got = fread(bytes + length, 1, room - length, f)) > 0) {
        length += got;
        if (length == room) {
            char* more = realloc(bytes, room *= 2);
            if (more == NULL) free(bytes);
            bytes = more;
        }
    }
    fclose(f);
    *size = length;
    return bytes;
}

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        size_t size = 0;
        char* bytes = read_file(argv[i], &size);
        if (bytes == NULL) {
            printf("file\t%s\terror 0:0 could not read\n", argv[i]);
            continue;
        }
        /* The events go to a memory stream first: the file line, written after the parse,
         * says whether they count. */
        char* events = NULL;
        size_t events_size = 0;
        spans s = {XML_ParserCreate(NULL), open_memstream(&events, &events_size), bytes, (long long)size, 0, 0, 0};
        if (s.parser == NULL || s.out == NULL) return 1;
        XML_SetUserData(s.parser, &s);
        XML_SetElementHandler(s.parser, on_start, on_end);
        XML_SetCommentHandler(s.parser, on_comment);
        XML_SetProcessingInstructionHandler(s.parser, on_pi);
        XML_SetXmlDeclHandler(s.parser, on_xml_declaration);
        XML_SetCdataSectionHandler(s.parser, on_cdata_start, on_cdata_end);
        XML_SetDoctypeDeclHandler(s.parser, on_doctype_start, on_doctype_end);
        int ok = XML_Parse(s.parser, bytes, (int)size, 1) == XML_STATUS_OK;
        fclose(s.out);
        if (ok) {
            printf("file\t%s\tok\n", argv[i]);
            fwrite(events, 1, events_size, stdout);
        } else {
            printf("file\t%s\terror %lu:%lu %s\n", argv[i], (unsigned long)XML_GetCurrentLineNumber(s.parser),
                   (unsigned long)XML_GetCurrentColumnNumber(s.parser), XML_ErrorString(XML_GetErrorCode(s.parser)));
        }
        free(events);
        XML_ParserFree(s.parser);
        free(bytes);
    }
    return 0;
}
