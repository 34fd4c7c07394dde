// SPDX-License-Identifier: MIT
// text_thread.h - the text of a page, made on a thread of its own beside the lexer once the
// page is long. The lexer's thread reads the batches as ever and copies each token (its bytes,
// kind and flags) into a few fixed chunks in turn; the text thread takes each filled chunk
// through the page's text, writes what it makes, and hands the chunk back. Memory stays
// fixed, and nothing is allocated per token. A page's first bytes are made into text on the
// caller's thread alone, so a small page starts no thread; so does a lexer that may start
// none (quarvel_set_threads). Built where the standard library has threads;
// QUARVEL_TEXT_THREAD is 0 elsewhere (the MinGW-w64 win32 runtime has none), and the whole
// text is then made on the caller's thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "listing/page_text.h"
#include "tokenizer/lexer.h"
#include "tokenizer/token.h"
#include "tokenizer/token_batch.h"

#ifndef QUARVEL_TEXT_THREAD
#ifdef _WIN32
#define QUARVEL_TEXT_THREAD 0
#else
#define QUARVEL_TEXT_THREAD 1
#endif
#endif

// Hands every token of `lexer`, from where it stands to its end, to `text` (first the
// `pending_count` tokens at `pending`, read from it before), then finishes the text. False when
// a write was refused: errno is then what the refused write left, and a signal that write
// raised on the text thread (a closed pipe, a file grown too large) is raised on the caller's,
// as if it had written itself. The lexer's state tells whether reading failed; errno is then
// what the failed read left.
bool write_page_text(Lexer& lexer, TokenBuffers& buffers, PageText& text, const TokenSpan* pending,
                     std::size_t pending_count);

// The input bytes whose text the caller's thread makes alone before the text thread starts:
// measured, a thread gains nothing on a page of 2 MB and loses on one of 1 MB. (The fuzzers' build makes it
// small, so that the pages they make reach the thread.)
#ifndef QUARVEL_TEXT_ALONE_BYTES
#define QUARVEL_TEXT_ALONE_BYTES (1 << 20)
#endif
inline constexpr std::uint64_t text_alone_bytes = QUARVEL_TEXT_ALONE_BYTES;
