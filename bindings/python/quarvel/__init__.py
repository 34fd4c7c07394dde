# SPDX-License-Identifier: MIT
"""Quarvel's token reader for Python: XML and HTML cut into tags, comments and text.

    import quarvel
    for token in quarvel.tokens("page.html"):
        if token.kind == "tag":
            print(token.line, token.column, token.data)

tokens(source) iterates Token objects; listing(source) gives the quarvel program's listing
as bytes and list_file(source, output) writes it, with the GIL released; text(source) gives
the text a reader sees in a page, as the quarvel-text program writes it. A source is a path,
bytes-like content or a binary file object. The reader never gives up on malformed input,
treats bytes as bytes (nothing is decoded) and reads in constant memory; a token holds at
most 4095 bytes (TOKEN_MAX), and a longer one is cut and goes on in the next token.
Each function takes rules="listing" (the program's: a tag ends at the first '>'), "html" or
"xml" (where those languages end a tag, a comment, a raw-text body or a CDATA section).

The data reports of a listing (a zero byte written as a blank, a line end inside a terse
record) come as warnings of category DataWarning. Errors are the usual OSError subclasses,
with filename set, and TypeError for a source of the wrong kind.
"""
from ._quarvel import (
    DataWarning,
    Token,
    TokenIterator,
    TOKEN_MAX,
    __version__,
    attributes,
    library_version,
    list_file,
    listing,
    text,
    tokens,
)

__all__ = [
    "DataWarning",
    "Token",
    "TokenIterator",
    "TOKEN_MAX",
    "__version__",
    "attributes",
    "library_version",
    "list_file",
    "listing",
    "text",
    "tokens",
]
