#pragma once

#include <chrono>
#include <mutex>

namespace orvek::devserver {

// The server's steady time: the machine's, moved on by the admin interface
// so that a test or demo need not wait for a delay to pass.
class ServerClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    TimePoint now() const;
    // Moves the clock on for good; the total moved so far.
    std::chrono::seconds advance(std::chrono::seconds by);

private:
    mutable std::mutex mutex_;
    std::chrono::seconds offset_{0};
};

}  // namespace orvek::devserver
