/*
 * Adds a mutex-guarded offset to steady_clock, so now() and advance() may be called from different
 * threads.
 */
#include "server_clock.h"

namespace orvek::devserver {

ServerClock::TimePoint ServerClock::now() const {
    const std::lock_guard lock(mutex_);
    return std::chrono::steady_clock::now() + offset_;
}

std::chrono::seconds ServerClock::advance(std::chrono::seconds by) {
    const std::lock_guard lock(mutex_);
    offset_ += by;
    return offset_;
}

}  // namespace orvek::devserver
