// SPDX-License-Identifier: MIT
// quiet_thread.h - a thread of the library's own that the process's signals leave alone: a
// handler of the caller's never runs on it, nor breaks off its calls. Only the signals of a
// fault on the thread itself (a bad address, say) reach it. POSIX only; the threads that
// use it are built where the standard library has threads, and never on Windows.
#pragma once
#include <pthread.h>
#include <signal.h>

#include <initializer_list>
#include <system_error>
#include <thread>
#include <utility>

// Starts `thread` running `run`. False when no thread could be had (too many threads
// already, say): the one thing here that reports its failure by throwing.
template <class Run>
bool start_quiet_thread(std::thread& thread, Run&& run) {
    // The new thread takes the mask of the one that starts it; this one gets its own back.
    sigset_t others, kept;
    sigfillset(&others);
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&others, sig);
    pthread_sigmask(SIG_BLOCK, &others, &kept);
    bool started = true;
    try {
        thread = std::thread(std::forward<Run>(run));
    } catch (const std::system_error&) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
    return started;
}

// The signals that a failed write raised on such a thread, which held them: noted there before
// it ends, and raised again on the thread that waited for it, where that thread's own write
// would have had them (a closed pipe, a file grown too large).
class HeldWriteSignals {
public:
    void note() {
        sigset_t pending;
        if (sigpending(&pending) == 0) {
            pipe_ = sigismember(&pending, SIGPIPE) == 1;
            file_size_ = sigismember(&pending, SIGXFSZ) == 1;
        }
    }
    void raise_again() const {
        if (pipe_) raise(SIGPIPE);
        if (file_size_) raise(SIGXFSZ);
    }

private:
    bool pipe_ = false;
    bool file_size_ = false;
};
