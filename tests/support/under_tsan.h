// SPDX-License-Identifier: MIT
// under_tsan.h - whether the tests (and the programs built beside them) run under
// ThreadSanitizer, which slows reading by ten times and more and holds signals back: the
// tests that read gigabytes, measure memory or stop a program by a signal skip themselves.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define QUARVEL_TEST_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUARVEL_TEST_UNDER_TSAN 1
#endif
#endif
#ifndef QUARVEL_TEST_UNDER_TSAN
#define QUARVEL_TEST_UNDER_TSAN 0
#endif
