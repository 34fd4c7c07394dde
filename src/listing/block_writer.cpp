// SPDX-License-Identifier: MIT
#include "listing/block_writer.h"

#if QUARVEL_WRITER_THREAD
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>

#include <new>

#include "common/stream_fd.h"
#include "listing/quiet_thread.h"

namespace {

// The null device takes every write at once, so a thread could only slow its listing down.
bool is_null_device(std::FILE* stream) {
    const int fd = stream_fd(stream);
    struct stat out, null;
    return fd >= 0 && fstat(fd, &out) == 0 && S_ISCHR(out.st_mode) && stat("/dev/null", &null) == 0 &&
           out.st_rdev == null.st_rdev;
}

}  // namespace

std::unique_ptr<BlockWriter> BlockWriter::start(std::FILE* stream) {
    if (is_null_device(stream)) return nullptr;
    std::unique_ptr<BlockWriter> writer(new (std::nothrow) BlockWriter(stream));
    if (writer == nullptr) return nullptr;
    writer->blocks_.reset(new (std::nothrow) char[block_bytes * block_count]);
    if (writer->blocks_ == nullptr) return nullptr;
    // The signals of the process stay with the threads that were there before. The signal of
    // a failed write (a closed pipe, a file grown too large) goes to the producer instead, see
    // stop_after_failure. Without a thread the listing goes on writing itself.
    const bool started = start_quiet_thread(writer->thread_, [w = writer.get()] { w->run(); });
    return started ? std::move(writer) : nullptr;
}

BlockWriter::~BlockWriter() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    work_.notify_one();
    thread_.join();
}

void BlockWriter::stop_after_failure() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    work_.notify_one();
    thread_.join();
    // What a write of the producer's own would have raised: the listing ends the same way,
    // killed at the signal's default action, or reporting the failure where it is ignored.
    rlimit size_limit{};
    if (failure_errno_ == EPIPE) {
        raise(SIGPIPE);
    } else if (failure_errno_ == EFBIG && getrlimit(RLIMIT_FSIZE, &size_limit) == 0 &&
               size_limit.rlim_cur != RLIM_INFINITY) {
        raise(SIGXFSZ);
    }
}

bool BlockWriter::hand(const char* bytes, std::size_t count) {
    std::unique_lock<std::mutex> hold(lock_);
    if (failed_) return false;
    if (count == 0) return true;
    done_.wait(hold, [this] { return handed_ - written_ < queue_room; });
    queue_[handed_ % queue_room] = Stretch{bytes, count, current_};
    ++handed_;
    ++stretches_in_[current_];
    hold.unlock();
    work_.notify_one();
    return true;
}

bool BlockWriter::next_block() {
    current_ = (current_ + 1) % block_count;
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [this] { return stretches_in_[current_] == 0; });
    return !failed_;
}

bool BlockWriter::drain() {
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [this] { return written_ == handed_; });
    return !failed_;
}

// The thread: writes the stretches in the order they came. After the first short write it
// writes no more, only lets them go, so that the producer never waits for a block in vain.
void BlockWriter::run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        work_.wait(hold, [this] { return written_ != handed_ || ending_; });
        if (written_ == handed_) return;
        const Stretch stretch = queue_[written_ % queue_room];
        bool ok = !failed_;
        hold.unlock();
        if (ok) ok = std::fwrite(stretch.bytes, 1, stretch.count, stream_) == stretch.count;
        const int error = errno;
        hold.lock();
        if (!ok && !failed_) {
            failed_ = true;
            failure_errno_ = error;
        }
        ++written_;
        --stretches_in_[stretch.block];
        done_.notify_one();
    }
}
#endif
