// Type declarations of the quarvel package.
/// <reference types="node" />
import { Transform, TransformOptions } from 'stream';

/** A path string or file: URL, an open file descriptor (read from where it stands, left
 *  open), or the content itself. */
export type Source = string | URL | number | Uint8Array;

/** Where tokens end. 'listing' (the default): the program's rules, a tag ends at the first
 *  '>', and a line feed is only ever a token's last byte (a line end inside a tag is a
 *  blank). 'html': where an HTML tokenizer ends them (quoted values, comments, script, style
 *  and the other raw-text bodies, foreign content with CDATA sections). 'xml': where XML ends
 *  them (quoted values, comments, CDATA sections, processing instructions, a DOCTYPE with its
 *  internal subset). Under 'html' and 'xml' a line end inside a tag stays a line feed inside
 *  the token, and inside an attribute value. Another name throws a TypeError with code
 *  ERR_INVALID_ARG_VALUE. */
export type Rules = 'listing' | 'html' | 'xml';

export interface TokenOptions {
  /** The rules that cut the input into tokens (default 'listing'). */
  rules?: Rules;
}

/** One token: a tag, a comment (one token per input line) or the text between them. */
export interface Token {
  /** What the token is. */
  readonly kind: 'tag' | 'text' | 'comment';
  /** The token's bytes as the C library gives them (CR LF and a lone CR as one line feed,
   *  zero bytes raw); at most 4095 bytes. Valid and unchanged after later tokens are read;
   *  the same Buffer on every read. */
  readonly data: Buffer;
  /** The input line the token began on, from 1. */
  readonly line: number;
  /** The byte offset in the input of its first byte, from 0, or from where a seekable descriptor stood. */
  readonly offset: number;
  /** The byte column of its first byte within its line, from 1. */
  readonly column: number;
  /** The token was cut and goes on in the next token. */
  readonly truncated: boolean;
  /** The token goes on from the previous, cut token. */
  readonly continued: boolean;
  /** A line feed ended the token: it is the last byte of data. (Under the 'html' and 'xml'
   *  rules a tag may hold line feeds before its last byte.) */
  readonly lineFeed: boolean;
  /** The fields as a plain object. */
  toObject(): {
    kind: 'tag' | 'text' | 'comment'; data: Buffer; line: number; offset: number; column: number;
    truncated: boolean; continued: boolean; lineFeed: boolean;
  };
}

/** The class of the token objects, for instanceof. */
export const Token: { prototype: Token };

/** A synchronous iterator of tokens; `return()` (what `break` calls) closes the input. */
export interface TokenIterator extends IterableIterator<Token> {
  return(): IteratorReturnResult<undefined>;
}
/** The class of the iterators that tokens() returns, for instanceof. */
export const TokenIterator: { prototype: TokenIterator };

/** The tokens of `source`, in input order. A path is opened at once (errors such as ENOENT,
 *  EACCES and EISDIR are thrown here); a failed read throws from the iteration, after the
 *  tokens read before it. A Buffer source must stay in place (not detached) while iterated. */
export function tokens(source: Source, options?: TokenOptions): TokenIterator;

export interface TokenStreamOptions extends TransformOptions, TokenOptions {
  /** Push arrays of tokens, a batch of up to 2048 at a time, instead of one token at a time:
   *  far less of the stream's own cost per token. */
  batches?: boolean;
}

/** An object-mode Transform: Buffers (or strings, encoded) in, in chunks of any size, tokens
 *  out, the same tokens in the same order as tokens() over the whole input. (Its reads are
 *  typed as Transform's, `any`, so that it fits stream.pipeline: they are Tokens, or arrays of
 *  Tokens with {batches: true}.) */
export class TokenStream extends Transform {
  constructor(options?: TokenStreamOptions);
}
export function tokenStream(options?: TokenStreamOptions): TokenStream;

export interface ListingOptions extends TokenOptions {
  /** The verbose layout, as the program's -v. */
  verbose?: boolean;
  /** Line numbers before the records, as the program's -n. */
  numbered?: boolean;
  /** Receives each data report of the listing (a zero byte written as a blank, a line end
   *  inside a terse record), as the program writes it on standard error: pushed to an array,
   *  or passed to a function; without it each report is a process warning of type
   *  DataWarning. */
  reports?: string[] | ((report: string) => void);
  /** The input's name in the reports (default: the path, or "-" for content). */
  name?: string;
}

/** The program's listing of `source`, byte for byte. Under the 'html' and 'xml' rules, the
 *  same layouts over those rules' tokens, each record on one line (a line feed inside a tag
 *  is written as a blank, with no report). */
export function listing(source: Source, options?: ListingOptions): Buffer;

/** Writes the listing of `source` to `output`, a path (created or emptied) or an open file
 *  descriptor (left open), on a worker thread. Rejects with ENOENT, EACCES and the like when
 *  the output cannot be made, ENOSPC (syscall write) on a full disk, EINVAL when the output is
 *  the input file itself. */
export function listFile(source: Source, output: string | URL | number, options?: ListingOptions): Promise<void>;

/** The text a reader sees in the page `source`, byte for byte as the quarvel-text program
 *  writes it for that one input: read under the HTML rules, tags, comments and hidden
 *  elements (script, style, title, ...) left out, character references decoded into UTF-8
 *  (zero bytes dropped) and other bytes passed as they are, blocks on lines of their own.
 *  Errors as for tokens(). */
export function text(source: Source): Buffer;

/** text(source) made on a worker thread: the input is opened and read there, and the text
 *  comes back through the Promise. A Buffer source is copied first. Rejects with ENOENT,
 *  EACCES, EISDIR and the like as tokens() throws them. */
export function textFile(source: Source): Promise<Buffer>;

export interface AttributeOptions {
  /** Decode the character references of each value (the value is then UTF-8). */
  decode?: boolean;
  /** The rules of the tokens the tag came from (default 'listing'): under 'listing' a line
   *  end inside a value comes as a blank; under 'html' and 'xml' a '>' inside a quoted value
   *  is part of it, and a line feed stays a line feed. */
  rules?: Rules;
}

/** The attributes of a whole start tag as [name, value] pairs, in order, duplicates included;
 *  value null for an attribute written without one. An end tag, a comment or text has none. */
export function attributes(tag: Uint8Array | Token, options?: AttributeOptions): Array<[Buffer, Buffer | null]>;

/** The package's version. */
export const version: string;
/** The version of the C library the addon is built on. */
export const libraryVersion: string;
/** The most bytes one token holds. */
export const TOKEN_MAX: 4095;

/** The errors: a failed system call as Node's fs errors are. */
export interface QuarvelSystemError extends Error {
  code: string;
  errno: number;
  syscall: string;
  path?: string;
}
