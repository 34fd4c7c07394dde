// SPDX-License-Identifier: MIT
// gtest-port.h - GoogleTest's customisation point, used only for MinGW-w64 builds.
// The win32 threading variant of MinGW-w64 has no std::mutex or std::condition_variable,
// which GoogleTest's Notification is built on. This header stands in for GoogleTest's own
// (empty) customisation header and supplies a Notification on std::atomic instead. Only
// GoogleTest's own thread helpers use it; Quarvel's tests run on one thread.
#ifndef QUARVEL_TESTS_MINGW_GTEST_PORT_H
#define QUARVEL_TESTS_MINGW_GTEST_PORT_H

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { notified_.store(true); }
    void WaitForNotification() {
        while (!notified_.load()) {
        }
    }

private:
    std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing

#endif
